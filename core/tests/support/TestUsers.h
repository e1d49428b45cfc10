#pragma once

// Two local users made for a test, and a group they share, as on a machine
// where people share folders; removed again at the end. Needs root and
// useradd; otherwise Skip() says why.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/tests/support/ChildProcess.h"

namespace testfiles {

class TestUsers {
public:
    TestUsers() {
        if (::geteuid() != 0) {
            skip_ = "needs root to make users for the test";
            return;
        }
        if (std::system("command -v useradd >/dev/null && command -v groupadd >/dev/null") != 0) {
            skip_ = "useradd or groupadd is missing (Debian package passwd)";
            return;
        }
        const std::string stem = "asl" + std::to_string(::getpid());
        // Other tests may change the user database at the same time; its lock makes them wait.
        if (!Run("groupadd " + stem + "g")) {
            Fail("groupadd " + stem + "g");
            return;
        }
        group_ = stem + "g";
        for (const char* suffix : {"a", "b"}) {
            const std::string name = stem + suffix;
            if (!Run("useradd -M -N -g " + group_ + " -s /usr/sbin/nologin " + name)) {
                Fail("useradd " + name);
                return;
            }
            names_.push_back(name);
        }
        // Each user also gets a group of its own, as Debian's useradd gives, and is its primary group.
        for (const auto& name : names_) {
            if (!Run("groupadd " + name + " && usermod -g " + name + " -G " + group_ + " " + name)) {
                Fail("a group for " + name);
                return;
            }
            ownGroups_.push_back(name);
        }
    }
    ~TestUsers() {
        for (const auto& name : names_) Run("userdel " + name);
        // userdel may have removed a user's own group with the user.
        for (const auto& name : ownGroups_) Run("! getent group " + name + " || groupdel " + name);
        if (!group_.empty()) Run("groupdel " + group_);
    }
    TestUsers(const TestUsers&) = delete;
    TestUsers& operator=(const TestUsers&) = delete;

    // Why the users could not be made; empty when they were.
    const std::string& Skip() const { return skip_; }

    // The one who saves, and the other one; both are members of Shared().
    Identity Saver() const { return Of(names_.at(0)); }
    Identity Other() const { return Of(names_.at(1)); }
    gid_t Shared() const { return ::getgrnam(group_.c_str())->gr_gid; }

private:
    static bool Run(const std::string& command) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0) return true;
            ::usleep(100'000);
        }
        return false;
    }
    void Fail(const std::string& what) { skip_ = "cannot make the test's users: " + what + " failed"; }

    Identity Of(const std::string& name) const {
        const passwd* user = ::getpwnam(name.c_str());
        return Identity{user->pw_uid, user->pw_gid, {user->pw_gid, Shared()}};
    }

    std::string skip_;
    std::string group_;
    std::vector<std::string> names_;
    std::vector<std::string> ownGroups_;
};

}  // namespace testfiles
