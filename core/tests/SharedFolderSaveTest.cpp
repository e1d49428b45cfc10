// Saves where other people can write: two users of one machine sharing a
// sticky world-writable folder (like /tmp) and a group-writable one. Each
// save runs in a child as the user made for the test, as the program would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/SafeFileWriter.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/TestFiles.h"
#include "core/tests/support/TestUsers.h"

namespace {

namespace fs = std::filesystem;
using core::SaveOutcome;
using testfiles::ChildLimits;
using testfiles::Identity;
using testfiles::NamesIn;
using testfiles::ReadBytes;
using testfiles::ReadBytesIfFile;
using testfiles::RunInChild;
using testfiles::WriteBytes;

constexpr const char* OldBytes = "old content\n";
constexpr const char* NewBytes = "new content\n";

SaveOutcome WriteNew(const std::string& target, const core::SaveProbe& probe = {}) {
    return core::SafeFileWriter{probe}.Write(target, [](std::ostream& out) { out << NewBytes; });
}

std::string OutcomeName(SaveOutcome outcome) {
    switch (outcome) {
    case SaveOutcome::Saved:
        return "saved";
    case SaveOutcome::OpenFailed:
        return "open failed";
    case SaveOutcome::WriteFailed:
        return "write failed";
    case SaveOutcome::SavedNotDurable:
        return "saved, not durable";
    }
    return "?";
}

// Saves `target` as `who` in a child; the outcome's name, or how the child failed.
std::string SaveAs(const Identity& who, const std::string& target) {
    return RunInChild([&] { return OutcomeName(WriteNew(target)); }, ChildLimits::As(who));
}

struct stat StatOf(const fs::path& path) {
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat " + path.string());
    return st;
}

void Own(const fs::path& path, uid_t uid, gid_t gid) {
    if (::lchown(path.c_str(), uid, gid) != 0) throw std::runtime_error("lchown " + path.string());
}

void MakeFolder(const fs::path& path, mode_t mode, uid_t uid, gid_t gid) {
    fs::create_directory(path);
    Own(path, uid, gid);
    ::chmod(path.c_str(), mode);
}

void MakeFile(const fs::path& path, const std::string& bytes, mode_t mode, uid_t uid, gid_t gid) {
    WriteBytes(path, bytes);
    Own(path, uid, gid);
    ::chmod(path.c_str(), mode);
}

// ---- ACLs in the form the kernel keeps them as an extended attribute ----

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
constexpr std::uint16_t UserObj = 0x01, User = 0x02, GroupObj = 0x04, Mask = 0x10, Other = 0x20;
constexpr std::uint32_t NoId = 0xFFFFFFFFu;

std::string AclBytes(const std::vector<AclEntry>& entries) {
    std::string bytes(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(bytes.data(), &version, 4);
    for (const AclEntry& entry : entries) {
        char raw[8];
        std::memcpy(raw, &entry.tag, 2);
        std::memcpy(raw + 2, &entry.perm, 2);
        std::memcpy(raw + 4, &entry.id, 4);
        bytes.append(raw, sizeof raw);
    }
    return bytes;
}

void SetAttribute(const fs::path& path, const std::string& name, const std::string& value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
        throw std::runtime_error("setxattr " + name + " on " + path.string() + ": " + std::strerror(errno));
}

std::optional<std::string> Attribute(const fs::path& path, const std::string& name) {
    char value[1024];
    const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<std::size_t>(size));
}

// Whether `who` may open `path` for reading.
bool CanRead(const Identity& who, const fs::path& path) {
    return RunInChild(
               [&] {
                   const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                   if (fd < 0) return "no";
                   ::close(fd);
                   return "";
               },
               ChildLimits::As(who))
        .empty();
}

class SharedFolderSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!users.Skip().empty()) GTEST_SKIP() << users.Skip();
        saver = users.Saver();
        other = users.Other();
    }

    testfiles::TestUsers users;
    testfiles::TempFolder folder;
    Identity saver;
    Identity other;
};

// In a sticky folder that everyone may write to, a link is followed only
// when the saver or the folder's owner made it, as fs.protected_symlinks
// would have it; this machine need not enforce that rule itself.
TEST_F(SharedFolderSaveTest, ALinkThatAnotherUserPlantedInASharedFolderIsNotFollowed) {
    const fs::path shared = folder / "shared";
    MakeFolder(shared, 01777, 0, 0);
    const fs::path home = folder / "home";
    MakeFolder(home, 0700, saver.uid, saver.gid);
    const fs::path notes = home / "notes.txt";

    struct Row {
        const char* what;
        std::string name;  // the link, in the shared folder
        fs::path pointsTo;
        uid_t owner;         // of the link
        std::string target;  // what the saver saves
        bool followed;
    };
    const std::vector<Row> rows = {
        {"another user's link to the saver's file", "x-y.txt", notes, other.uid, shared / "x-y.txt", false},
        {"another user's dangling link to a login script",
         "x-y.txt",
         home / ".bash_login",
         other.uid,
         shared / "x-y.txt",
         false},
        {"another user's link to a folder in the path", "dir", home, other.uid, shared / "dir/notes.txt", false},
        {"another user's link through a relative path",
         "x-y.txt",
         "../home/notes.txt",
         other.uid,
         shared / "x-y.txt",
         false},
        {"the saver's own link", "x-y.txt", notes, saver.uid, shared / "x-y.txt", true},
        {"a link of the folder's owner", "x-y.txt", notes, 0, shared / "x-y.txt", true},
    };
    for (const Row& row : rows) {
        MakeFile(notes, OldBytes, 0600, saver.uid, saver.gid);
        fs::remove(home / ".bash_login");
        fs::create_symlink(row.pointsTo, shared / row.name);
        Own(shared / row.name, row.owner, row.owner == 0 ? 0 : other.gid);

        EXPECT_EQ(SaveAs(saver, row.target), row.followed ? "saved" : "open failed") << row.what;
        EXPECT_EQ(ReadBytes(notes), row.followed ? NewBytes : OldBytes) << row.what;
        EXPECT_FALSE(fs::exists(home / ".bash_login")) << row.what;
        EXPECT_TRUE(fs::is_symlink(shared / row.name)) << row.what;
        EXPECT_EQ(StatOf(notes).st_mode & 07777, 0600u) << row.what;
        fs::remove(shared / row.name);
    }
    // Outside such a folder the user's own links work as before: a link in the saver's home.
    fs::create_symlink("notes.txt", home / "link");
    Own(home / "link", saver.uid, saver.gid);
    EXPECT_EQ(SaveAs(saver, home / "link"), "saved");
}

// A file the saver may write, where a new file could not have the old one's
// owner or group, or could not be made at all, is rewritten in place: it
// keeps its owner, group, bits and inode (so the other name of a hard link
// sees the new content), and nothing else is left beside it.
TEST_F(SharedFolderSaveTest, AFileANewOneCouldNotReplaceIsRewrittenInPlace) {
    struct Owned {
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    struct Row {
        const char* what;
        const char* folderName;
        Owned folder;
        Owned file;
        const char* newFileOutcome;  // of saving a new file beside it
    };
    const std::vector<Row> rows = {
        {"another user's file, written through the group",
         "team",
         {02775, other.uid, users.Shared()},
         {0664, other.uid, users.Shared()},
         "saved"},
        {"the saver's own file with a group the saver is not in",
         "home",
         {0755, saver.uid, saver.gid},
         {0664, saver.uid, other.gid},
         "saved"},
        {"a writable file in a folder the saver may not create in",
         "closed",
         {0755, 0, 0},
         {0666, 0, 0},
         "open failed"},
    };
    for (const Row& row : rows) {
        const fs::path where = folder / row.folderName;
        MakeFolder(where, row.folder.mode, row.folder.owner, row.folder.group);
        const fs::path target = where / "x-y.txt";
        MakeFile(target, OldBytes, row.file.mode, row.file.owner, row.file.group);
        const ino_t inode = StatOf(target).st_ino;

        EXPECT_EQ(SaveAs(saver, target), "saved") << row.what;

        const struct stat st = StatOf(target);
        EXPECT_EQ(ReadBytes(target), NewBytes) << row.what;
        EXPECT_EQ(st.st_uid, row.file.owner) << row.what;
        EXPECT_EQ(st.st_gid, row.file.group) << row.what;
        EXPECT_EQ(st.st_mode & 07777, row.file.mode) << row.what;
        EXPECT_EQ(st.st_ino, inode) << row.what;
        EXPECT_EQ(NamesIn(where), (std::vector<std::string>{"x-y.txt"})) << row.what;
        EXPECT_EQ(SaveAs(saver, where / "new.txt"), row.newFileOutcome) << row.what;
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"closed", "home", "team"}));
}

// The ACL and the other extended attributes stay with the file: a user the
// ACL shuts out still cannot read it after a save.
TEST_F(SharedFolderSaveTest, TheAclAndExtendedAttributesStayWithTheFile) {
    const fs::path home = folder / "home";
    MakeFolder(home, 0755, saver.uid, saver.gid);
    const fs::path target = home / "x-y.txt";
    MakeFile(target, OldBytes, 0644, saver.uid, saver.gid);
    const std::string acl =
        AclBytes({{UserObj, 6, NoId}, {User, 0, other.uid}, {GroupObj, 4, NoId}, {Mask, 4, NoId}, {Other, 4, NoId}});
    SetAttribute(target, "system.posix_acl_access", acl);
    SetAttribute(target, "user.origin", "measured by hand");
    ASSERT_FALSE(CanRead(other, target));

    EXPECT_EQ(SaveAs(saver, target), "saved");

    EXPECT_EQ(ReadBytes(target), NewBytes);
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(target, "user.origin"), "measured by hand");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0644u);
    EXPECT_FALSE(CanRead(other, target));
}

// A new file gets what creating it would give: the folder's default ACL
// where there is one, the umask where there is none. A plainly created file
// beside it is the measure.
TEST_F(SharedFolderSaveTest, ANewFileGetsTheModeAndAclThatCreatingItWouldGive) {
    const fs::path shared = folder / "with-default-acl";
    MakeFolder(shared, 0775, saver.uid, saver.gid);
    SetAttribute(
        shared,
        "system.posix_acl_default",
        AclBytes({{UserObj, 7, NoId}, {User, 6, other.uid}, {GroupObj, 5, NoId}, {Mask, 7, NoId}, {Other, 0, NoId}}));
    // One that would let everyone do everything: the mode asked for (0666) still holds.
    const fs::path open = folder / "with-open-default-acl";
    MakeFolder(open, 0777, saver.uid, saver.gid);
    SetAttribute(
        open,
        "system.posix_acl_default",
        AclBytes({{UserObj, 7, NoId}, {User, 7, other.uid}, {GroupObj, 7, NoId}, {Mask, 7, NoId}, {Other, 7, NoId}}));
    const fs::path plain = folder / "without";
    MakeFolder(plain, 0775, saver.uid, saver.gid);

    for (const fs::path& where : {shared, open, plain}) {
        const std::string result = RunInChild(
            [&] {
                ::umask(022);
                const int fd = ::open((where / "created.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) return std::string("cannot create");
                ::close(fd);
                return OutcomeName(WriteNew(where / "saved.txt"));
            },
            ChildLimits::As(saver));
        ASSERT_EQ(result, "saved") << where;
        EXPECT_EQ(StatOf(where / "saved.txt").st_mode & 07777, StatOf(where / "created.txt").st_mode & 07777) << where;
        EXPECT_EQ(Attribute(where / "saved.txt", "system.posix_acl_access"),
                  Attribute(where / "created.txt", "system.posix_acl_access"))
            << where;
    }
    EXPECT_EQ(StatOf(shared / "saved.txt").st_mode & 07777, 0660u);
    EXPECT_EQ(StatOf(open / "saved.txt").st_mode & 07777, 0666u);
    EXPECT_EQ(StatOf(plain / "saved.txt").st_mode & 07777, 0644u);
}

// In a group-writable folder, the other user's files named like the saver's
// temps stay, whatever their mode; the saver's own dead temp goes, and a
// name of the saver's that only begins like one stays.
TEST_F(SharedFolderSaveTest, TheCleanUpRemovesOnlyTheSaversOwnDeadTemps) {
    const fs::path team = folder / "team";
    MakeFolder(team, 02775, 0, users.Shared());
    const fs::path target = team / "x-y.txt";
    MakeFile(target, OldBytes, 0664, saver.uid, users.Shared());
    std::vector<std::string> theirs;
    for (int slot = 0; slot < 7; ++slot) {
        const std::string name = ".x-y.txt.array-save-load-tmp" + std::to_string(slot);
        MakeFile(team / name, "theirs\n", slot % 2 == 0 ? 0644 : 0666, other.uid, users.Shared());
        theirs.push_back(name);
    }
    MakeFile(team / ".x-y.txt.array-save-load-tmp7", "a crashed save's\n", 0600, saver.uid, users.Shared());
    MakeFile(team / ".x-y.txt.array-save-load-tmp1.bak", "the saver's own\n", 0644, saver.uid, users.Shared());

    EXPECT_EQ(SaveAs(saver, target), "saved");
    EXPECT_EQ(ReadBytes(target), NewBytes);
    for (const auto& name : theirs) EXPECT_EQ(ReadBytesIfFile(team / name), "theirs\n") << name;
    EXPECT_FALSE(fs::exists(team / ".x-y.txt.array-save-load-tmp7"));
    EXPECT_EQ(ReadBytesIfFile(team / ".x-y.txt.array-save-load-tmp1.bak"), "the saver's own\n");

    // With every temp name taken by the other user, the save still goes through.
    MakeFile(team / ".x-y.txt.array-save-load-tmp7", "theirs\n", 0644, other.uid, users.Shared());
    MakeFile(target, OldBytes, 0664, saver.uid, users.Shared());
    EXPECT_EQ(SaveAs(saver, target), "saved");
    EXPECT_EQ(ReadBytes(target), NewBytes);
    EXPECT_EQ(ReadBytesIfFile(team / ".x-y.txt.array-save-load-tmp7"), "theirs\n");
    fs::remove(target);
    EXPECT_EQ(SaveAs(saver, target), "saved");
    EXPECT_EQ(ReadBytes(target), NewBytes);
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(team)) ++names;
    EXPECT_EQ(names, 10u);  // the target, the other user's eight and the saver's .bak
}

}  // namespace
