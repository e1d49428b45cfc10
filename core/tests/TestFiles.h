#pragma once

// Files, folders, generated streams and child processes for the core's tests.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "asl-core-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Names in the folder, to see that nothing was left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline fs::path Fixture(const std::string& name) { return fs::path(ASL_CORE_FIXTURES) / name; }

inline std::string FixtureBytes(const std::string& name) { return ReadBytes(Fixture(name)); }

// Bytes made on the fly, never held in memory at once: `head`, then `count`
// copies of `fill`, then `tail`.
class GeneratedBytes : public std::streambuf {
public:
    static constexpr std::size_t Endless = std::numeric_limits<std::size_t>::max();

    GeneratedBytes(std::string head, char fill, std::size_t count, std::string tail = "")
        : head_(std::move(head)), tail_(std::move(tail)), fill_(fill), left_(count) {
        setg(head_.data(), head_.data(), head_.data() + head_.size());
    }

protected:
    int_type underflow() override {
        if (left_ > 0) {
            const std::size_t n = std::min(left_, block_.size());
            if (left_ != Endless) left_ -= n;
            block_.fill(fill_);
            setg(block_.data(), block_.data(), block_.data() + n);
        } else if (!tailDone_) {
            tailDone_ = true;
            setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
        } else {
            return traits_type::eof();
        }
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

private:
    std::string head_;
    std::string tail_;
    char fill_;
    std::size_t left_;
    bool tailDone_ = false;
    std::array<char, 4096> block_{};
};

// Runs `body` in a child process and returns its result (a small number),
// or -1 when the child did not end normally. The child can drop privileges
// or lower its limits without touching the test process.
inline int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int result = 99;
        try {
            result = body();
        } catch (...) {
            result = 98;
        }
        ::_exit(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline constexpr uid_t Nobody = 65534;

// Drops root's privileges in a child; false when that is not possible.
inline bool BecomeNobody() { return ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0; }

}  // namespace testfiles
