/*
 * Saves small texts through SafeFileWriter into temporary folders and checks what is on disk
 * afterwards: content, permission bits, links and leftover names. Most tests use a default writer;
 * the parameterised ones pass in a probe whose callback runs at named steps of a save, which lets
 * them look at the half-done file or change the path under it. Those run twice, for the unnamed
 * and the named kind of temporary file. The last group tests OutputFile alone, on descriptors it
 * is handed. Tests that need root skip themselves, and changes to the process umask are undone
 * because later tests share the process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ArrayFile.h"
#include "core/OutputFile.h"
#include "core/PointStore.h"
#include "core/SafeFileWriter.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using core::SaveOutcome;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

constexpr const char* OldBytes = "old content\n";
constexpr const char* NewBytes = "new content\n";

SaveOutcome WriteNew(const std::string& target) {
    return core::SafeFileWriter{}.Write(target, [](std::ostream& out) { out << NewBytes; });
}

// The mask 07777 drops the file type and keeps the set-id and sticky bits beside the nine rwx
// bits. stat follows links, so a link yields the mode of its file.
mode_t Permissions(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
    return st.st_mode & 07777;
}

class SafeFileWriterTest : public ::testing::Test {
protected:
    testfiles::TempFolder folder;
};

TEST_F(SafeFileWriterTest, CreatesANewFileWithTheUsualPermissions) {
    // The umask belongs to the whole process, so it is fixed for the save and put back before the
    // checks. With 022, a requested 0666 becomes 0644.
    const mode_t mask = ::umask(022);
    const SaveOutcome outcome = WriteNew(folder / "x-y.txt");
    ::umask(mask);

    EXPECT_EQ(outcome, SaveOutcome::Saved);
    EXPECT_EQ(ReadBytes(folder / "x-y.txt"), NewBytes);
    EXPECT_EQ(Permissions(folder / "x-y.txt"), 0644u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x-y.txt"}));
}

TEST_F(SafeFileWriterTest, ReplacesAnExistingFileAndKeepsItsPermissionBits) {
    for (const mode_t mode : {0600u, 0640u, 0604u, 0755u, 0200u}) {
        const std::string target = folder / "kept.txt";
        WriteBytes(target, OldBytes);
        ::chmod(target.c_str(), mode);

        EXPECT_EQ(WriteNew(target), SaveOutcome::Saved) << std::oct << mode;
        ::chmod(target.c_str(), 0600);
        // Mode 0200 has no read bit, so a user other than root could not read the bytes back
        // without the 0600 set just before.
        EXPECT_EQ(ReadBytes(target), NewBytes);
        ::chmod(target.c_str(), mode);
        EXPECT_EQ(Permissions(target), mode);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"kept.txt"}));
    }
}

TEST_F(SafeFileWriterTest, ReplacedFileKeepsItsOwnerWhereTheWriterMaySetIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    const std::string target = folder / "theirs.txt";
    WriteBytes(target, OldBytes);
    // Both ids are changed, so a replacement that kept root's user or group would show up in the
    // checks below.
    ASSERT_EQ(::chown(target.c_str(), testfiles::Nobody, testfiles::Nobody), 0);

    EXPECT_EQ(WriteNew(target), SaveOutcome::Saved);

    struct stat st = {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, testfiles::Nobody);
    EXPECT_EQ(st.st_gid, testfiles::Nobody);
}

// Only this program's own dead temps go: files of others that merely look
// like temps of the target stay.
TEST_F(SafeFileWriterTest, RemovesItsOwnDeadTempsAndNothingElse) {
    const std::string target = folder / "data.txt";
    WriteBytes(target, OldBytes);
    // Names that merely begin like a temp's, the user's own among them.
    const std::vector<std::string> others = {".data.txt.tmp42",
                                             ".data.txt.tmp",
                                             "data.txt.array-save-load-tmp7",
                                             ".data.txt.array-save-load-tmp1.bak",
                                             ".data.txt.array-save-load-tmp12",
                                             ".data.txt.array-save-load-tmp"};
    for (const auto& name : others) WriteBytes(folder / name, "another program's\n");
    // The single name that matches in full: leading dot, target name, marker and one digit. The
    // others each miss on one point: no marker, no dot, no digit, a second digit or an added
    // ending.
    WriteBytes(folder / ".data.txt.array-save-load-tmp3", "a crashed save's\n");

    EXPECT_EQ(WriteNew(target), SaveOutcome::Saved);

    std::vector<std::string> expected = others;
    expected.push_back("data.txt");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = folder.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    for (const auto& name : others) EXPECT_EQ(ReadBytes(folder / name), "another program's\n") << name;
}

TEST_F(SafeFileWriterTest, ALongNameStillGetsItsNewFileBesideIt) {
    // 255 bytes is the longest file name on common Linux file systems, so a temporary name made by
    // adding to this one would not fit.
    const std::string target = folder / std::string(255, 'n');
    WriteBytes(target, OldBytes);
    EXPECT_EQ(WriteNew(target), SaveOutcome::Saved);
    EXPECT_EQ(ReadBytes(target), NewBytes);
}

TEST_F(SafeFileWriterTest, ALinkKeepsPointingWhereItDidAndItsFileGetsTheContent) {
    fs::create_directory(folder.Path() / "real");
    const std::string file = folder / "real/data.txt";
    WriteBytes(file, OldBytes);
    ::chmod(file.c_str(), 0640);
    // The first link is relative and the second absolute, so the save has to go through two hops
    // and resolve the relative one against the folder that holds the link.
    fs::create_symlink("real/data.txt", folder.Path() / "relative-link");
    fs::create_symlink(folder.Path() / "relative-link", folder.Path() / "link-to-link");

    EXPECT_EQ(WriteNew(folder / "link-to-link"), SaveOutcome::Saved);

    // Renaming a new file over either link would turn it into a regular file, and read_symlink
    // would then throw.
    EXPECT_EQ(fs::read_symlink(folder.Path() / "link-to-link"), folder.Path() / "relative-link");
    EXPECT_EQ(fs::read_symlink(folder.Path() / "relative-link"), "real/data.txt");
    EXPECT_EQ(ReadBytes(file), NewBytes);
    EXPECT_EQ(Permissions(file), 0640u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link-to-link", "real", "relative-link"}));
}

TEST_F(SafeFileWriterTest, ADanglingLinkGetsTheFileItNames) {
    // The link's text has no folder part, so the new file must appear beside the link.
    fs::create_symlink("missing.txt", folder.Path() / "link");
    EXPECT_EQ(WriteNew(folder / "link"), SaveOutcome::Saved);
    EXPECT_TRUE(fs::is_symlink(folder.Path() / "link"));
    EXPECT_EQ(ReadBytes(folder / "missing.txt"), NewBytes);
}

// Targets that must be refused before anything is written: the old bytes,
// if any, stay and no new file is left behind.
TEST_F(SafeFileWriterTest, RefusesTargetsThatMayNotOrCannotBeWritten) {
    const std::string readOnly = folder / "read-only.txt";
    WriteBytes(readOnly, OldBytes);
    ::chmod(readOnly.c_str(), 0444);  // no write bit: refused for root as well
    const std::string noBits = folder / "no-bits.txt";
    WriteBytes(noBits, OldBytes);
    ::chmod(noBits.c_str(), 0);
    fs::create_directory(folder.Path() / "a-folder");
    fs::create_symlink("a-folder", folder.Path() / "link-to-folder");
    // Two links that name each other: following them must end in an error instead of going round
    // without end.
    fs::create_symlink("loop-b", folder.Path() / "loop-a");
    fs::create_symlink("loop-a", folder.Path() / "loop-b");
    // Opening a FIFO for writing normally blocks until a reader comes, so the refusal must come
    // without such a wait or this test hangs.
    ASSERT_EQ(::mkfifo((folder / "a-fifo").c_str(), 0666), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "a-socket";
    // sun_path is a short fixed array. The size must be strictly smaller, as strcpy also writes
    // the closing zero byte.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::vector<std::string> targets{readOnly,
                                     noBits,
                                     folder / "a-folder",
                                     folder / "a-folder/",
                                     folder / "link-to-folder",
                                     folder / "loop-a",
                                     folder / "a-fifo",
                                     socketPath,
                                     folder / "missing-folder/x-y.txt",
                                     folder / "read-only.txt/x-y.txt",
                                     ""};
    // Taken once all the targets exist, so any extra name after the loop comes from a refused
    // save.
    const auto before = folder.Names();

    for (const std::string& target : targets) EXPECT_EQ(WriteNew(target), SaveOutcome::OpenFailed) << target;
    ::close(sock);

    EXPECT_EQ(folder.Names(), before);
    EXPECT_TRUE(fs::is_empty(folder.Path() / "a-folder"));
    ::chmod(noBits.c_str(), 0600);
    EXPECT_EQ(ReadBytes(readOnly), OldBytes);
    EXPECT_EQ(ReadBytes(noBits), OldBytes);
    EXPECT_EQ(Permissions(readOnly), 0444u);
}

// Device nodes among the user's files, made here rather than saved over the
// machine's own: a null device and a full one.
TEST_F(SafeFileWriterTest, RefusesADeviceNode) {
    // On Linux, character major 1 has the null device at minor 3 and the full one at minor 7.
    for (const auto& [name, minor] : std::vector<std::pair<std::string, unsigned>>{{"null", 3}, {"full.txt", 7}}) {
        const std::string device = folder / name;
        if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
            GTEST_SKIP() << "needs root to make a device node";
        EXPECT_EQ(WriteNew(device), SaveOutcome::OpenFailed) << name;
        struct stat st = {};
        ASSERT_EQ(::lstat(device.c_str(), &st), 0);
        // lstat looks at the node itself. Had the save renamed a regular file over it, the type
        // would no longer be a character device.
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"full.txt", "null"}));
}

// A user who may write in the folder but not the file must not get the file
// replaced by a new one of theirs; nor may they add a file to a closed folder.
TEST_F(SafeFileWriterTest, RefusesWhatTheUserMayNotWrite) {
    // Root passes permission checks, so the saves have to run under another identity, and only
    // root can switch to one. The folder is opened to 0777 so that the mode of the file, not that
    // of the folder, is the reason for the first refusal.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(folder.Path().c_str(), 0777);
    const std::string target = folder / "roots.txt";
    WriteBytes(target, OldBytes);
    ::chmod(target.c_str(), 0644);

    fs::create_directory(folder.Path() / "closed");
    ::chmod((folder / "closed").c_str(), 0755);

    // The identity change is confined to a child, so the parent keeps root for the checks and the
    // clean-up. The lambda returns the text of the first wrong outcome, which the parent then
    // compares.
    const std::string result = testfiles::RunInChild(
        [&] {
            if (WriteNew(target) != SaveOutcome::OpenFailed) return "replaced a file the user may not write";
            if (WriteNew(folder / "closed/new.txt") != SaveOutcome::OpenFailed) return "wrote in a closed folder";
            return "";
        },
        testfiles::ChildLimits::Unprivileged());

    EXPECT_EQ(result, "");
    EXPECT_EQ(ReadBytes(target), OldBytes);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"closed", "roots.txt"}));
    EXPECT_TRUE(fs::is_empty(folder.Path() / "closed"));
}

TEST_F(SafeFileWriterTest, AFailingStreamLeavesTheOldBytesAndNoNewFile) {
    const std::string target = folder / "x-y.txt";
    WriteBytes(target, OldBytes);
    // Either bit alone must count as a failed write. It is set after some output, so there is
    // partial content to throw away.
    for (const auto state : {std::ios::badbit, std::ios::failbit}) {
        const SaveOutcome outcome = core::SafeFileWriter{}.Write(target, [state](std::ostream& out) {
            out << "half of the new";
            out.setstate(state);
        });
        EXPECT_EQ(outcome, SaveOutcome::WriteFailed);
        EXPECT_EQ(ReadBytes(target), OldBytes);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x-y.txt"}));
    }
}

TEST_F(SafeFileWriterTest, AnExceptionWhileWritingLeavesTheOldBytesAndNoNewFile) {
    const std::string target = folder / "x-y.txt";
    WriteBytes(target, OldBytes);
    // The exception must reach the caller unchanged, and the temporary file has to be dropped
    // while the stack unwinds.
    EXPECT_THROW(core::SafeFileWriter{}.Write(target,
                                              [](std::ostream& out) {
                                                  out << "half";
                                                  throw std::runtime_error("gone");
                                              }),
                 std::runtime_error);
    EXPECT_EQ(ReadBytes(target), OldBytes);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x-y.txt"}));
}

// The modes of the files the process holds open in `folder`, named or not,
// each file once however many descriptors it has.
std::vector<mode_t> ModesOfOpenFilesIn(const fs::path& folder) {
    // Keyed by inode, so two descriptors on one file collapse into a single entry.
    std::map<ino_t, mode_t> modes;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A file without a name still shows a path inside its folder here, with a mark that it is
        // deleted, so the parent comparison finds it. A descriptor that is gone by now sets ec and
        // is skipped, and pipes or sockets have no such parent.
        const fs::path file = fs::read_symlink(entry.path(), ec);
        if (ec || file.parent_path() != folder) continue;
        struct stat st = {};
        const int fd = std::stoi(entry.path().filename().string());
        // fstat asks through the descriptor, because an unnamed file has no path that stat could
        // use.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) modes[st.st_ino] = st.st_mode & 07777;
    }
    std::vector<mode_t> result;
    for (const auto& [inode, mode] : modes) result.push_back(mode);
    return result;
}

// Walks the text one character at a time, taking the length from the lead byte and checking that
// the rest are continuation bytes. For E3 81 82, E3 >> 4 is 0xE, so the length is 3, and 81 and 82
// both give 2 when shifted by 6.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // Length 0 means a continuation byte or an invalid one stood where a character should
        // start. The second test catches a cut at the end: E3 81 alone needs 3 bytes and has 2.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

// Both kinds of new file: unnamed while written, and the named one of file
// systems without unnamed files.
class SafeFileWriterTempTest : public SafeFileWriterTest, public ::testing::WithParamInterface<bool> {
protected:
    // The test parameter goes in as the probe's second value, where true selects the named kind.
    // Without a callback the writer runs with an empty function.
    core::SafeFileWriter Writer(std::function<void(core::SaveStep, int)> onStep = {}) const {
        return core::SafeFileWriter(core::SaveProbe{std::move(onStep), GetParam()});
    }
};

INSTANTIATE_TEST_SUITE_P(Kinds, SafeFileWriterTempTest, ::testing::Bool(), [](const auto& row) {
    return row.param ? "Named" : "Unnamed";
});

// While the new content is written, no one but the owner may read it,
// whatever mode the old file or the umask give it in the end; it has that
// mode before it gets the name that puts it in the target's place.
TEST_P(SafeFileWriterTempTest, TheNewContentIsReadableByTheOwnerAloneUntilItIsComplete) {
    const std::string existing = folder / "shared.txt";
    WriteBytes(existing, OldBytes);
    ::chmod(existing.c_str(), 0644);
    // 027 separates the two rules: a new file gets 0666 less the mask, 0640, while the existing
    // one keeps 0644, which the mask would have cut to 0640.
    const mode_t mask = ::umask(027);
    for (const auto& [target, finalMode] :
         std::vector<std::pair<std::string, mode_t>>{{existing, 0644u}, {folder / "new.txt", 0640u}}) {
        std::vector<mode_t> whileWritten;
        std::map<core::SaveStep, mode_t> atStep;
        const auto writer = Writer([&](core::SaveStep step, int fd) {
            struct stat st = {};
            if (::fstat(fd, &st) == 0) atStep[step] = st.st_mode & 07777;
        });
        EXPECT_EQ(writer.Write(target,
                               [&](std::ostream& out) {
                                   out << NewBytes;
                                   // Has to be read inside the callback, while the temporary file
                                   // is still open.
                                   whileWritten = ModesOfOpenFilesIn(folder.Path());
                               }),
                  SaveOutcome::Saved);
        // One entry exactly: a second open file in the folder, such as the old target, would add
        // its own mode to the list.
        EXPECT_EQ(whileWritten, std::vector<mode_t>{0600u}) << target;
        // A step that was not reported gets a zero mode from operator[], so it fails here as well.
        EXPECT_EQ(atStep[core::SaveStep::TempCreated], 0600u) << target;
        EXPECT_EQ(atStep[core::SaveStep::TempNamed], finalMode) << target;
        EXPECT_EQ(Permissions(target), finalMode) << target;
    }
    ::umask(mask);
}

// A long name's temporary name is cut short at a character, never inside one.
TEST_P(SafeFileWriterTempTest, ATempNameCutShortIsStillUtf8) {
    std::string name;
    // Each character takes three bytes, so a cut at a length not divisible by three would land
    // inside one.
    for (int i = 0; i < 70; ++i) name += "あ";  // 210 bytes
    const std::string target = folder / name;
    WriteBytes(target, OldBytes);
    std::vector<std::string> whileWritten;
    std::vector<std::string> named;
    const auto writer = Writer([&](core::SaveStep step, int) {
        if (step == core::SaveStep::TempNamed) named = folder.Names();
    });
    EXPECT_EQ(writer.Write(target,
                           [&](std::ostream& out) {
                               out << NewBytes;
                               whileWritten = folder.Names();
                           }),
              SaveOutcome::Saved);
    // The old target and the temporary name beside it. If the step had not been reported the list
    // would be empty, and the UTF-8 loop would pass without testing anything.
    ASSERT_EQ(named.size(), 2u);
    for (const auto& each : named) EXPECT_TRUE(IsUtf8(each)) << each;
    for (const auto& each : whileWritten) EXPECT_TRUE(IsUtf8(each)) << each;
    EXPECT_EQ(ReadBytes(target), NewBytes);
}

// A folder link in the path pointed elsewhere while the save runs, as
// another user could at the right moment: the save still ends in the folder
// it checked, and the other folder's read-only file stays as it was.
TEST_P(SafeFileWriterTempTest, APathChangedDuringTheSaveCannotRedirectIt) {
    // Each step gets fresh folders, since the swap leaves the link pointing at the victim.
    for (const core::SaveStep at :
         {core::SaveStep::TempCreated, core::SaveStep::ContentWritten, core::SaveStep::TempNamed}) {
        testfiles::TempFolder base;
        fs::create_directory(base.Path() / "decoy");
        fs::create_directory(base.Path() / "victim");
        // The two files differ in content and in mode, 0606 against 0400, so bytes or bits that
        // went to or came from the wrong folder can be told apart.
        WriteBytes(base / "decoy/x-y.txt", OldBytes);
        ::chmod((base / "decoy/x-y.txt").c_str(), 0606);
        WriteBytes(base / "victim/x-y.txt", "keep\n");
        ::chmod((base / "victim/x-y.txt").c_str(), 0400);
        fs::create_symlink("decoy", base.Path() / "link");
        const auto writer = Writer([&](core::SaveStep step, int) {
            // The callback runs at several steps of a save, and the swap belongs to just one of
            // them.
            if (step != at) return;
            fs::remove(base.Path() / "link");
            fs::create_symlink("victim", base.Path() / "link");
        });

        EXPECT_EQ(writer.Write(base / "link/x-y.txt", [](std::ostream& out) { out << NewBytes; }), SaveOutcome::Saved);

        const std::string where = "swapped at step " + std::to_string(static_cast<int>(at));
        EXPECT_EQ(ReadBytes(base / "victim/x-y.txt"), "keep\n") << where;
        EXPECT_EQ(Permissions(base / "victim/x-y.txt"), 0400u) << where;
        EXPECT_EQ(ReadBytes(base / "decoy/x-y.txt"), NewBytes) << where;
        EXPECT_EQ(Permissions(base / "decoy/x-y.txt"), 0606u) << where;
        // Confirms that the swap took place; otherwise the checks above would hold without having
        // tested it.
        EXPECT_EQ(fs::read_symlink(base.Path() / "link"), "victim") << where;
    }
}

// A file with a second name: both names see the new content, as when the
// file is written in place, and neither is split off.
TEST_F(SafeFileWriterTest, AHardLinkedFileIsRewrittenInPlace) {
    const std::string target = folder / "x-y.txt";
    // 5000 bytes against 12 new ones: without truncation, old bytes would remain after the new
    // text.
    WriteBytes(target, std::string(5000, 'o'));
    ::chmod(target.c_str(), 0640);
    fs::create_hard_link(target, folder / "other-name.txt");
    struct stat before = {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    EXPECT_EQ(WriteNew(target), SaveOutcome::Saved);

    struct stat after = {};
    ASSERT_EQ(::stat((folder / "other-name.txt").c_str(), &after), 0);
    // Read through the other name: the same inode and a link count of 2 show that the file was not
    // replaced by a rename.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(ReadBytes(folder / "other-name.txt"), NewBytes);  // cut to the new length
    EXPECT_EQ(Permissions(target), 0640u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"other-name.txt", "x-y.txt"}));

    // A failing stream changes neither name.
    const SaveOutcome failed = core::SafeFileWriter{}.Write(target, [](std::ostream& out) {
        // Rewriting in place leaves no old copy to fall back on, so the target must not be touched
        // until the stream has succeeded.
        out << "half";
        out.setstate(std::ios::badbit);
    });
    EXPECT_EQ(failed, SaveOutcome::WriteFailed);
    EXPECT_EQ(ReadBytes(folder / "other-name.txt"), NewBytes);
}

// A real full disk: the writer's stream reports it, not only at the end.
TEST(OutputFile, AFullDeviceFailsTheWrite) {
    // Opening /dev/full works, but writes to it fail with the error of a full disk, so the failure
    // shows up in the stream or in Close.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    core::OutputFile file(fd);
    core::WriteArrayFile(file.Stream(), core::PointStore{});
    file.Stream() << std::string(10'000, 'x');  // more than the buffer holds: written at once
    EXPECT_FALSE(file.Stream().good());
    // Close must still report the failure that the stream has already met.
    EXPECT_FALSE(file.Close());
}

TEST(OutputFile, AFullDeviceFailsTheClose) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    core::OutputFile file(fd);
    // Nothing has reached the device yet, so Close must flush and pass on that error; ignoring it
    // would report a lost file as written.
    core::WriteArrayFile(file.Stream(), core::PointStore{});  // held in the buffer until closed
    EXPECT_FALSE(file.Close());
}

TEST(OutputFile, EverySuccessfulByteReachesTheFile) {
    testfiles::TempFolder folder;
    const std::string path = folder / "out.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    core::OutputFile file(fd);
    const std::string big(100000, 'x');
    // One piece far larger than a usual buffer and one far smaller: the short tail may wait until
    // Close, and it must come after the big piece.
    file.Stream() << big << "end";
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), big + "end");
}

TEST(OutputFile, ANegativeDescriptorIsAFailedStream) {
    // The value open returns on failure, so a caller can pass it on and find the error in the
    // stream or in Close.
    core::OutputFile file(-1);
    file.Stream() << "x";
    EXPECT_FALSE(file.Stream().good());
    EXPECT_FALSE(file.Close());
}

}  // namespace
