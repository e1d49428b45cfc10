#pragma once

// File system and process helpers for the robustness tests.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "TestFiles.h"

namespace robustness {

namespace fs = std::filesystem;

// For a parameterised test over table rows that have a `name`: the row's
// number and its name, made of letters, digits and underscores.
template <typename ParamInfo>
std::string RowTestName(const ParamInfo& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.name; *p; ++p)
        name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
    return name;
}

// A fresh folder, removed with its content, that everyone may traverse: a
// child without privileges meets the permissions of the files inside, not
// of this folder.
class TempDir {
public:
    TempDir() {
        fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
    }

    const fs::path& Path() const { return folder_.Path(); }
    fs::path operator/(const std::string& name) const { return folder_.Path() / name; }

private:
    testfiles::TempFolder folder_;
};

using testfiles::WriteBytes;

// The file's bytes, or nothing when it is not a regular file (reading a FIFO
// would block) or cannot be read.
inline std::optional<std::string> ReadBytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How the child of RunInChild is limited before it runs its body.
struct ChildLimits {
    bool unprivileged = false;            // drop root's privileges, when running as root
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
        if (limits.unprivileged && geteuid() == 0 && !testfiles::BecomeNobody()) {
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
    return geteuid() != 0 || testfiles::InChild([] { return testfiles::BecomeNobody() ? 0 : 1; }) == 0;
}

}  // namespace robustness
