#pragma once

// File system and process helpers for the robustness tests.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace robustness {

namespace fs = std::filesystem;

inline constexpr uid_t kNobody = 65534;

// A test name made of a table row's number and description.
inline std::string TestName(std::size_t index, const char* description) {
    std::string name = std::to_string(index) + "_";
    for (const char* p = description; *p; ++p) name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
    return name;
}

// For a parameterised test over table rows that have a `name`.
template <typename ParamInfo>
std::string RowTestName(const ParamInfo& info) {
    return TestName(info.index, info.param.name);
}

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "asl-robust-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        // Traversable by everyone, so that a child without privileges meets the
        // permissions of the files inside, not of this folder.
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / fs::u8path(name); }

private:
    fs::path path_;
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write fixture " + path.string());
}

// The file's bytes, or nothing when it cannot be read.
inline std::optional<std::string> ReadBytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadFixture(const fs::path& path) {
    auto bytes = ReadBytes(path);
    if (!bytes) throw std::runtime_error("cannot read fixture " + path.string());
    return *bytes;
}

// How the child of RunInChild is limited before it runs its body.
struct ChildLimits {
    std::optional<uid_t> user;            // drop to this user and group
    std::optional<rlim_t> fileSizeLimit;  // largest file it may write, in bytes
    unsigned alarmSeconds = 30;           // a hang ends the child
};

// Runs `body` in a forked child; returns what it returned (empty: success),
// or how the child ended when it did not finish.
inline std::string RunInChild(const std::function<std::string()>& body, const ChildLimits& limits) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        close(pipeFds[0]);
        std::string result;
        alarm(limits.alarmSeconds);
        if (limits.user && (setgid(*limits.user) != 0 || setuid(*limits.user) != 0)) {
            result = "cannot drop privileges";
        } else {
            if (limits.fileSizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
                const rlimit limit{*limits.fileSizeLimit, *limits.fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("exception in child: ") + e.what();
            }
        }
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t n = write(pipeFds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string result;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status)) + " " + result;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child exited with status " + std::to_string(WEXITSTATUS(status)) + " " + result;
    return result;
}

// Whether a child can drop root's privileges here; with no privileges to drop,
// the permission tests hold anyway.
inline bool CanActAsUnprivileged() {
    if (geteuid() != 0) return true;
    return RunInChild([] { return std::string(); }, ChildLimits{kNobody, std::nullopt, 10}).empty();
}

inline std::optional<uid_t> UnprivilegedUser() {
    if (geteuid() != 0) return std::nullopt;
    return kNobody;
}

}  // namespace robustness
