// Save faults made real: full disks, file-size limits, read-only file
// systems. A failed save shows its warning and leaves the window, the
// target and the folder as they were, byte for byte.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/ArrayFile.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/Harness.h"
#include "core/tests/support/TableRows.h"
#include "core/tests/support/TestFiles.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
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
    bool RemountReadOnly() { return mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    fs::path where_;
    bool mounted_ = false;
};

constexpr const char* kCannotMount = "cannot mount a tmpfs here (needs root and mount permission)";

// ---- the save command under the system's faults ----
// The writer's own rules (what it refuses, links, permission bits, owners,
// another user) are tested with the writer; here each way the system can
// make a save fail, and which warning the command shows for it.

// Where a row's save goes, and what must stay alive until it has run.
struct Prepared {
    fs::path target;
    std::shared_ptr<SmallFileSystem> fileSystem;
    std::string skip;  // why the row cannot run here
};

struct SaveFault {
    const char* name;
    std::function<Prepared(const TempFolder&)> prepare;
    const char* warning;  // empty: the save succeeds
    ChildLimits limits = {};
};

void PrintTo(const SaveFault& row, std::ostream* out) { *out << row.name; }

Prepared OldFile(const TempFolder& dir) {
    WriteBytes(dir / "x-y.txt", kOldBytes);
    return {dir / "x-y.txt", nullptr, ""};
}

Prepared NewFile(const TempFolder& dir) { return {dir / "x-y.txt", nullptr, ""}; }

Prepared NameWithoutExtension(const TempFolder& dir) { return {dir / "x-y", nullptr, ""}; }

std::vector<SaveFault> SaveFaults() {
    return {
        {"a new file", NewFile, ""},
        {"an existing file", OldFile, ""},
        {"a name without an extension", NameWithoutExtension, ""},
        {"a file without any write bit",
         [](const TempFolder& dir) {
             auto prepared = OldFile(dir);
             fs::permissions(prepared.target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return prepared;
         },
         refmodel::kOpenWarning},
        // A saved file after a plot is over 1 KiB; the limit stops it at 512 bytes.
        {"a write beyond the file-size limit", OldFile, refmodel::kWriteWarning, ChildLimits::FileSize(512)},
        {"a full disk",
         [](const TempFolder& dir) {
             auto small = std::make_shared<SmallFileSystem>(dir, "16k");
             if (!small->Mounted()) return Prepared{{}, nullptr, kCannotMount};
             std::ofstream filler(*small / "filler", std::ios::binary);  // fill every free block
             const std::string block(4096, 'f');
             for (int i = 0; i < 64 && filler; ++i)
                 filler.write(block.data(), static_cast<std::streamsize>(block.size()));
             return Prepared{small->Target(), small, ""};
         },
         refmodel::kWriteWarning},
        // A file with a second name is rewritten in place: the file-size
        // limit is checked before the first old byte is overwritten.
        {"a hard-linked file beyond the file-size limit",
         [](const TempFolder& dir) {
             auto prepared = OldFile(dir);
             fs::create_hard_link(prepared.target, dir / "second-name.txt");
             return prepared;
         },
         refmodel::kWriteWarning,
         ChildLimits::FileSize(512)},
        {"a hard-linked file on a full disk",
         [](const TempFolder& dir) {
             auto small = std::make_shared<SmallFileSystem>(dir, "16k");
             if (!small->Mounted()) return Prepared{{}, nullptr, kCannotMount};
             // Empty, so that it holds no block the new bytes could go to.
             fs::resize_file(small->Target(), 0);
             fs::create_hard_link(small->Target(), *small / "second-name.txt");
             std::ofstream filler(*small / "filler", std::ios::binary);
             const std::string block(4096, 'f');
             for (int i = 0; i < 64 && filler; ++i)
                 filler.write(block.data(), static_cast<std::streamsize>(block.size()));
             return Prepared{small->Target(), small, ""};
         },
         refmodel::kWriteWarning},
        {"a read-only file system",
         [](const TempFolder& dir) {
             auto small = std::make_shared<SmallFileSystem>(dir, "64k");
             if (!small->Mounted()) return Prepared{{}, nullptr, kCannotMount};
             if (!small->RemountReadOnly()) return Prepared{{}, nullptr, "cannot remount the tmpfs read-only"};
             return Prepared{small->Target(), small, ""};
         },
         refmodel::kOpenWarning},
    };
}

class SaveUnder : public ::testing::TestWithParam<SaveFault> {};

TEST_P(SaveUnder, ShowsItsWarningOrSucceeds) {
    TempFolder dir;
    const Prepared prepared = GetParam().prepare(dir);
    if (!prepared.skip.empty()) GTEST_SKIP() << prepared.skip;
    // In a child, which takes the row's limits, and where a save that hangs fails.
    EXPECT_EQ(RunInChild([&] { return SaveAndCompare(prepared.target, GetParam().warning); }, GetParam().limits), "");
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         SaveUnder,
                         ::testing::ValuesIn(SaveFaults()),
                         RowTestName<::testing::TestParamInfo<SaveFault>>);

TEST(SaveFault, JapanesePathLoadsBackTheSameStore) {
    TempFolder dir;
    fs::create_directory(dir / "配列データ");
    const auto path = dir / "配列データ" / "セーブ結果.txt";
    World saver;
    saver.plot.Plot();
    saver.saveDialog.WillChoose(path.string());
    saver.files.Save();
    ASSERT_TRUE(saver.messageBox.calls.empty());
    EXPECT_EQ(ReadBytesIfFile(path), refmodel::SaveBytes(ModelOf(saver.store)));

    World loader;
    loader.openDialog.WillChoose(path.string());
    loader.files.Load();
    EXPECT_EQ(loader.store.ArrayX, saver.store.ArrayX);
    EXPECT_EQ(loader.store.ArrayY, saver.store.ArrayY);
    EXPECT_EQ(loader.store.PointCount, 100);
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
