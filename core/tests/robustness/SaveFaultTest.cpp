// Save faults made real: full disks, files that may not be written, targets
// that are not files. A failed save shows its warning and leaves the target
// and the folder as they were, byte for byte.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "ArrayFile.h"
#include "Harness.h"
#include "ChildProcess.h"
#include "TableRows.h"
#include "TestFiles.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testfiles::CanActAsUnprivileged;
using testfiles::ChildLimits;
using testfiles::ReadBytesIfFile;
using testfiles::RowTestName;
using testfiles::RunInChild;
using testfiles::TempFolder;
using testfiles::WriteBytes;

const std::string kOldBytes = "37\n1  old  content  \n";

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions(); }

// A plotted window saving to `path`; empty when the outcome is as expected:
// the warning `warning` (none when empty) and, after a warning, `path` and
// its folder unchanged.
std::string SaveAndCompare(const fs::path& path, const std::string& warning) {
    World w;
    w.plot.Plot();
    const refmodel::State before = ModelOf(w);
    const fs::path folder = path.parent_path();
    std::error_code ec;
    const bool folderExists = fs::is_directory(folder, ec);
    const auto listing = folderExists ? Listing(folder) : std::set<std::string>{};
    const auto oldBytes = ReadBytesIfFile(path);
    const auto oldType = fs::symlink_status(path, ec).type();

    w.saveDialog.WillChoose(path.string());
    w.files.Save();

    if (auto d = StateDifference(w, before); !d.empty()) return "save changed the window: " + d;
    if (warning.empty()) {
        if (!w.messageBox.calls.empty()) return "unexpected warning: " + w.messageBox.calls[0].text;
        const auto saved = ReadBytesIfFile(path);
        if (!saved) return "nothing readable was saved";
        if (*saved != refmodel::SaveBytes(before.store)) return "saved bytes differ";
        if (folderExists) {
            auto now = Listing(folder);
            now.erase(path.filename().string());
            auto was = listing;
            was.erase(path.filename().string());
            if (now != was) return "the save left other files in the folder";
        }
        return {};
    }
    if (w.messageBox.calls.size() != 1) return "expected one warning, got " + std::to_string(w.messageBox.calls.size());
    const auto& call = w.messageBox.calls[0];
    if (call.text != warning) return "warning \"" + call.text + "\", expected \"" + warning + "\"";
    if (call.caption != refmodel::kWarningCaption || call.flags != core::MB_OK || call.owner != kOwner)
        return "warning box not owned by the window, or not captioned 警告 with a single OK button";
    if (fs::symlink_status(path, ec).type() != oldType) return "the target changed its type";
    if (ReadBytesIfFile(path) != oldBytes) return "the target's old bytes changed";
    if (folderExists && Listing(folder) != listing) return "the folder's listing changed";
    if (!folderExists && fs::exists(folder, ec)) return "the missing folder was created";
    return {};
}

// ---- targets the save must refuse or handle ----

struct SaveTarget {
    const char* name;
    std::function<fs::path(const TempFolder&)> make;
    const char* warning;  // empty: the save succeeds
};

void PrintTo(const SaveTarget& target, std::ostream* out) { *out << target.name; }

std::vector<SaveTarget> SaveTargets() {
    return {
        {"file without any write bit",
         [](const TempFolder& dir) {
             WriteBytes(dir / "x-y.txt", kOldBytes);
             fs::permissions(dir / "x-y.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return dir / "x-y.txt";
         },
         refmodel::kOpenWarning},
        {"a folder",
         [](const TempFolder& dir) {
             fs::create_directory(dir / "x-y.txt");
             WriteBytes(dir / "x-y.txt" / "inside", kOldBytes);
             return dir / "x-y.txt";
         },
         refmodel::kOpenWarning},
        {"a missing folder", [](const TempFolder& dir) { return dir / "no-such-folder" / "x-y.txt"; },
         refmodel::kOpenWarning},
        {"a FIFO (must not block)",
         [](const TempFolder& dir) {
             if (mkfifo((dir / "pipe.txt").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
             return dir / "pipe.txt";
         },
         refmodel::kOpenWarning},
        {"a new file", [](const TempFolder& dir) { return dir / "x-y.txt"; }, ""},
        {"an existing file",
         [](const TempFolder& dir) {
             WriteBytes(dir / "x-y.txt", kOldBytes);
             return dir / "x-y.txt";
         },
         ""},
        {"a Japanese path",
         [](const TempFolder& dir) {
             fs::create_directory(dir / "配列データ");
             return dir / "配列データ" / "セーブ結果.txt";
         },
         ""},
        {"a name without an extension", [](const TempFolder& dir) { return dir / "x-y"; }, ""},
    };
}

class SaveTo : public ::testing::TestWithParam<SaveTarget> {};

TEST_P(SaveTo, ShowsItsWarningOrSucceeds) {
    TempFolder dir;
    const fs::path path = GetParam().make(dir);
    // In a child, so that a save that blocks on its target fails instead of hanging.
    EXPECT_EQ(RunInChild([&] { return SaveAndCompare(path, GetParam().warning); }, ChildLimits{}), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveTo, ::testing::ValuesIn(SaveTargets()), RowTestName<::testing::TestParamInfo<SaveTarget>>);

TEST(SaveFault, ReplacedFileKeepsItsPermissionBits) {
    TempFolder dir;
    const auto path = dir / "x-y.txt";
    WriteBytes(path, kOldBytes);
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    EXPECT_EQ(SaveAndCompare(path, ""), "");
    EXPECT_EQ(Mode(path), mode);
}

TEST(SaveFault, SymbolicLinkKeepsPointingAndItsFileGetsTheContent) {
    TempFolder dir;
    fs::create_directory(dir / "real");
    const auto file = dir / "real" / "data.txt";
    WriteBytes(file, kOldBytes);
    fs::create_symlink(fs::path("real") / "data.txt", dir / "link.txt");

    World w;
    w.plot.Plot();
    w.saveDialog.WillChoose((dir / "link.txt").string());
    w.files.Save();

    EXPECT_TRUE(w.messageBox.calls.empty());
    ASSERT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(fs::read_symlink(dir / "link.txt"), fs::path("real") / "data.txt");
    EXPECT_EQ(ReadBytesIfFile(file), refmodel::SaveBytes(ModelOf(w.store)));
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"link.txt", "real"}));
    EXPECT_EQ(Listing(dir / "real"), (std::set<std::string>{"data.txt"}));
}

TEST(SaveFault, JapanesePathLoadsBackTheSameStore) {
    TempFolder dir;
    fs::create_directory(dir / "配列データ");
    const auto path = dir / "配列データ" / "セーブ結果.txt";
    World saver;
    saver.plot.Plot();
    saver.saveDialog.WillChoose(path.string());
    saver.files.Save();
    ASSERT_TRUE(saver.messageBox.calls.empty());

    World loader;
    loader.openDialog.WillChoose(path.string());
    loader.files.Load();
    EXPECT_EQ(loader.store.ArrayX, saver.store.ArrayX);
    EXPECT_EQ(loader.store.ArrayY, saver.store.ArrayY);
    EXPECT_EQ(loader.store.PointCount, 100);
}

TEST(SaveFault, DeviceTargetIsRefusedAndStaysADevice) {
    TempFolder dir;
    const auto path = dir / "full.txt";
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot create a device node here (mknod needs root and a file system that allows it)";
    EXPECT_EQ(SaveAndCompare(path, refmodel::kOpenWarning), "");
    EXPECT_TRUE(fs::is_character_file(path));
}

TEST(SaveFault, FileTheUserMayNotWriteIsNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file that belongs to another user";
    if (!CanActAsUnprivileged()) GTEST_SKIP() << "running as root and unable to drop privileges with setuid";
    TempFolder dir;
    // The folder lets anyone create files, so only the file's own permission
    // stands between the user and replacing it.
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms::all);
    const auto path = dir / "shared" / "x-y.txt";
    WriteBytes(path, kOldBytes);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    EXPECT_EQ(RunInChild([&] { return SaveAndCompare(path, refmodel::kOpenWarning); },
                         ChildLimits{true, std::nullopt, 30}),
              "");
}

TEST(SaveFault, WriteBeyondTheFileSizeLimitWarnsAndKeepsTheOldBytes) {
    TempFolder dir;
    const auto path = dir / "x-y.txt";
    WriteBytes(path, kOldBytes);
    // A saved file after a plot is over 1 KiB; the limit stops it at 512 bytes.
    EXPECT_EQ(RunInChild([&] { return SaveAndCompare(path, refmodel::kWriteWarning); },
                         ChildLimits{false, 512, 30}),
              "");
}

// A small tmpfs mounted over a fresh folder in `dir`, holding the save
// target with the old bytes; unmounted again at the end.
class SmallFileSystem {
public:
    SmallFileSystem(const TempFolder& dir, const std::string& size) : where_(dir / "small") {
        fs::create_directory(where_);
        const std::string options = "size=" + size + ",mode=0755";
        mounted_ = mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (mounted_) WriteBytes(Target(), kOldBytes);
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    fs::path Target() const { return where_ / "x-y.txt"; }
    fs::path operator/(const std::string& name) const { return where_ / name; }
    bool RemountReadOnly() {
        return mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path where_;
    bool mounted_ = false;
};

constexpr const char* kCannotMount = "cannot mount a tmpfs here (needs root and mount permission)";

TEST(SaveFault, FullDiskWarnsAndKeepsTheOldBytes) {
    TempFolder dir;
    SmallFileSystem small(dir, "16k");
    if (!small.Mounted()) GTEST_SKIP() << kCannotMount;
    {  // fill every free block
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    EXPECT_EQ(SaveAndCompare(small.Target(), refmodel::kWriteWarning), "");
}

TEST(SaveFault, ReadOnlyFileSystemIsRefused) {
    TempFolder dir;
    SmallFileSystem small(dir, "64k");
    if (!small.Mounted()) GTEST_SKIP() << kCannotMount;
    if (!small.RemountReadOnly()) GTEST_SKIP() << "cannot remount the tmpfs read-only";
    EXPECT_EQ(SaveAndCompare(small.Target(), refmodel::kOpenWarning), "");
}

// ---- the writer's own stream, failing at every byte ----

// Accepts `room` bytes, then fails every write.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::size_t room) : room_(room) {}
    std::string written;

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (written.size() >= room_) return traits_type::eof();
        written += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const auto fits = std::min(static_cast<std::size_t>(n), room_ - std::min(room_, written.size()));
        written.append(s, fits);
        return static_cast<std::streamsize>(fits);
    }

private:
    std::size_t room_;
};

TEST(WriterStream, FailureAtAnyByteLeavesTheStreamFailed) {
    World w;
    w.plot.Plot();
    const core::PointStore& plotted = w.store;
    const std::string full = refmodel::SaveBytes(ModelOf(plotted));
    for (std::size_t room = 0; room <= full.size(); ++room) {
        FailingBuffer buffer(room);
        std::ostream out(&buffer);
        core::WriteArrayFile(out, plotted);
        out.flush();
        ASSERT_EQ(buffer.written, full.substr(0, room)) << "room " << room;
        ASSERT_EQ(out.good(), room == full.size()) << "a write failure at byte " << room << " went unnoticed";
    }
}

}  // namespace
}  // namespace robustness
