#pragma once

// Runs a test's body in a forked child, which may drop privileges, lower its
// limits or hang without touching the test process.

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testfiles {

inline constexpr uid_t Nobody = 65534;

// Drops root's privileges; false when that is not possible.
inline bool BecomeNobody() { return ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0; }

// A user the child becomes, with the groups it is a member of.
struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

inline bool Become(const Identity& who) {
    return ::setgroups(who.groups.size(), who.groups.data()) == 0 && ::setgid(who.gid) == 0 && ::setuid(who.uid) == 0;
}

// How the child is limited before it runs its body.
struct ChildLimits {
    bool unprivileged = false;            // drop root's privileges, when running as root
    std::optional<Identity> identity;     // become this user (from root)
    std::optional<rlim_t> fileSizeLimit;  // largest file it may write, in bytes
    unsigned alarmSeconds = 30;           // a hang ends the child

    static ChildLimits Unprivileged() {
        ChildLimits limits;
        limits.unprivileged = true;
        return limits;
    }
    static ChildLimits As(Identity who) {
        ChildLimits limits;
        limits.identity = std::move(who);
        return limits;
    }
    static ChildLimits FileSize(rlim_t bytes) {
        ChildLimits limits;
        limits.fileSizeLimit = bytes;
        return limits;
    }
};

// Runs `body` in a forked child; returns what it returned (empty: success),
// or how the child ended when it did not finish.
inline std::string RunInChild(const std::function<std::string()>& body, const ChildLimits& limits = {}) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string result;
        ::alarm(limits.alarmSeconds);
        if (limits.unprivileged && ::geteuid() == 0 && !BecomeNobody()) {
            result = "cannot drop privileges";
        } else if (limits.identity && !Become(*limits.identity)) {
            result = "cannot become user " + std::to_string(limits.identity->uid);
        } else {
            if (limits.fileSizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);  // as the program does: a write past the limit fails instead
                const rlimit limit{*limits.fileSizeLimit, *limits.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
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
            const ssize_t n = ::write(pipeFds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return "child ended by signal " + std::to_string(WTERMSIG(status)) + " " + result;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child exited with status " + std::to_string(WEXITSTATUS(status)) + " " + result;
    return result;
}

// Whether a child can drop root's privileges here; with no privileges to drop,
// the permission tests hold anyway.
inline bool CanActAsUnprivileged() {
    return ::geteuid() != 0 || RunInChild([] { return BecomeNobody() ? "" : "no"; }).empty();
}

}  // namespace testfiles
