/*
 * Runs the save and load commands against a fake chart, fake dialogs, a fake message box and a
 * fake locale, with real files in a temporary folder. A test first tells a dialog what to answer,
 * then runs the command, then looks at the bytes on disk, the store and the calls the chart
 * recorded. The failing loads share one pattern: take a snapshot, load, expect the exact exception
 * text, and require the snapshot to be unchanged. So a load has to read and check its whole input
 * before it touches the store or the chart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileCommands.h"
#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/Fakes.h"
#include "core/tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using fakes::Added;
using fakes::MessageBoxCall;
using fakes::SeriesCall;
using testfiles::FixtureBytes;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

constexpr core::WindowHandle Owner = 0x1234;

// The main window's part in the commands, made of fakes.
class FileCommandsTest : public ::testing::Test {
protected:
    // The answer has to be set first, because the dialog is asked while the command runs.
    void Save(const std::string& name) {
        saveDialog.WillChoose(name);
        files.Save();
    }
    void Load(const std::string& name) {
        openDialog.WillChoose(name);
        files.Load();
    }
    // What the store and chart hold, to see that nothing changed.
    struct Snapshot {
        core::PointStore store;
        std::vector<SeriesCall> series1;
        std::vector<SeriesCall> series2;
        bool operator==(const Snapshot&) const = default;
    };
    // Copies the state, so a snapshot taken earlier stays as it was while later commands change
    // the fixture.
    Snapshot Now() const { return Snapshot{store, chart.series1.calls, chart.series2.calls}; }

    testfiles::TempFolder folder;
    core::PointStore store;
    fakes::FakeChart chart;
    fakes::FakeDialog saveDialog;
    fakes::FakeDialog openDialog;
    fakes::FakeMessageBox messageBox;
    fakes::FakeLocale locale{'.'};
    // Members are built in the order they are declared, so both command objects must stay below
    // the store, chart, dialogs and locale they are given.
    core::PlotCommands plot{store, chart};
    core::FileCommands files{store, chart, core::FileCommandWindow{saveDialog, openDialog, messageBox, Owner, locale}};
};

// ---- save ----

TEST_F(FileCommandsTest, SaveAfterPlotWritesTheGoldenFile) {
    plot.Plot();
    Save(folder / "x-y.txt");
    EXPECT_EQ(ReadBytes(folder / "x-y.txt"), FixtureBytes("saved-after-plot.txt"));
    EXPECT_TRUE(messageBox.calls.empty());
}

TEST_F(FileCommandsTest, SaveOnAFreshStartWritesZeros) {
    Save(folder / "fresh.txt");
    EXPECT_EQ(ReadBytes(folder / "fresh.txt"), FixtureBytes("saved-fresh.txt"));
}

TEST_F(FileCommandsTest, CancelledSaveWritesNothing) {
    WriteBytes(folder / "x-y.txt", "old");
    saveDialog.WillChoose(folder / "x-y.txt");
    saveDialog.Execute();  // chosen once before
    saveDialog.WillCancel();
    // The dialog now holds a new name as well as the one chosen before, yet answers with cancel.
    // Neither may be written: x-y.txt keeps its old bytes and other.txt must not appear.
    saveDialog.nextName = folder / "other.txt";
    plot.Plot();
    files.Save();
    EXPECT_EQ(ReadBytes(folder / "x-y.txt"), "old");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"x-y.txt"}));
    EXPECT_TRUE(messageBox.calls.empty());
}

// ---- load ----

TEST_F(FileCommandsTest, SaveClearLoadGivesTheArraysBackAndSavesTheSameBytes) {
    plot.Plot();
    Save(folder / "first.txt");
    plot.Clear();
    // Drops what Plot and Clear recorded, so that the comparison below sees the calls of the load
    // alone.
    chart.series1.calls.clear();
    chart.series2.calls.clear();
    Load(folder / "first.txt");
    Save(folder / "second.txt");

    EXPECT_EQ(ReadBytes(folder / "second.txt"), ReadBytes(folder / "first.txt"));
    EXPECT_EQ(store.PointCount, 100);
    std::vector<SeriesCall> line1;
    std::vector<SeriesCall> line2;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(store.ArrayX[static_cast<std::size_t>(i)], i + 1);
        EXPECT_EQ(store.ArrayY[static_cast<std::size_t>(i)], 2 * (i + 1));
        line1.push_back(Added(i, i + 1));  // plotted at the index
        line2.push_back(Added(i, 2 * (i + 1)));
    }
    EXPECT_EQ(chart.series1.calls, line1);
    EXPECT_EQ(chart.series2.calls, line2);
    // ReadX and ReadY are left holding the last record read, here number 100.
    EXPECT_EQ(store.ReadX, 100.0);
    EXPECT_EQ(store.ReadY, 200.0);
}

TEST_F(FileCommandsTest, LoadOfAFreshSaveReadsAndPlotsNothing) {
    Save(folder / "fresh.txt");
    Load(folder / "fresh.txt");
    // The file's count is 0, so none of its hundred records is read and ReadX and ReadY keep their
    // starting values too.
    EXPECT_EQ(store, core::PointStore{});
    EXPECT_TRUE(chart.series1.calls.empty());
    EXPECT_TRUE(chart.series2.calls.empty());
}

TEST_F(FileCommandsTest, LoadOfCount37AfterPlotKeepsThePlottedRest) {
    plot.Plot();
    Load(testfiles::Fixture("count-37.txt"));
    Save(folder / "after.txt");
    EXPECT_EQ(ReadBytes(folder / "after.txt"), FixtureBytes("saved-after-plot-and-load-37.txt"));
    // A load adds to the series without clearing them: 100 points from Plot and 37 from the file.
    // In the store, records 38 to 100 keep their plotted values.
    EXPECT_EQ(chart.series1.calls.size(), 100u + 37u);
}

TEST_F(FileCommandsTest, LoadingTwiceAddsThePointsTwice) {
    Load(testfiles::Fixture("saved-after-plot.txt"));
    Load(testfiles::Fixture("saved-after-plot.txt"));
    ASSERT_EQ(chart.series2.calls.size(), 200u);
    // The second load starts again at index 0 instead of going on at 100.
    EXPECT_EQ(chart.series2.calls[0], chart.series2.calls[100]);
    EXPECT_EQ(chart.series2.calls[199], Added(99, 200));
    std::vector<int> alternating;
    // For each record the point goes to series 1 and then to series 2, so 200 records leave 400
    // journal entries.
    for (int i = 0; i < 200; ++i) alternating.insert(alternating.end(), {1, 2});
    EXPECT_EQ(chart.journal, alternating);
}

TEST_F(FileCommandsTest, CancelledLoadDoesNothingEvenAfterAnEarlierChoice) {
    Load(testfiles::Fixture("saved-after-plot.txt"));
    const Snapshot before = Now();
    openDialog.WillCancel();
    EXPECT_NO_THROW(files.Load());
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(openDialog.shown, 2);
}

TEST_F(FileCommandsTest, LoadThatCannotOpenItsFileNamesItAndChangesNothing) {
    plot.Plot();
    // On POSIX a folder can be opened for reading and fails at the first read, yet the load has to
    // report it as a file that did not open.
    fs::create_directory(folder.Path() / "a-folder");
    const Snapshot before = Now();
    for (const std::string& name : std::vector<std::string>{folder / "missing.txt", folder / "a-folder", ""}) {
        try {
            Load(name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const core::EFileOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + name + "' を開けませんでした");
        }
        EXPECT_EQ(Now(), before);
    }
}

// A regular file whose reading fails with EIO: the memory of this process,
// read from address 0. Shown as a read error, not as the end of the file.
TEST_F(FileCommandsTest, LoadWhoseReadingFailsSaysSoAndChangesNothing) {
    plot.Plot();
    const Snapshot before = Now();
    const std::string name = "/proc/self/mem";
    try {
        Load(name);
        ADD_FAILURE() << "no error for " << name;
    } catch (const core::EFileReadError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + name + "' を読み込めませんでした");
    }
    EXPECT_EQ(Now(), before);
}

// A file whose reading fails as a disk can, after any number of good bytes:
// also after a good count line and some records, where the load must not
// take what came before the error for the whole file.
class BytesThenReadError : public std::streambuf {
public:
    explicit BytesThenReadError(std::string good) : good_(std::move(good)) {}

protected:
    // The first call hands out all the good bytes at once, and the next one throws. With no good
    // bytes the function calls itself; served_ is already set by then, so that call throws instead
    // of recursing for ever. An istream's own extractors catch such an exception and set badbit,
    // while code that reads the buffer directly sees the exception itself.
    int_type underflow() override {
        if (served_) throw std::system_error(EIO, std::generic_category(), "read");
        served_ = true;
        if (good_.empty()) return underflow();
        setg(good_.data(), good_.data(), good_.data() + good_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    std::string good_;
    bool served_ = false;
};

class FailingFile : public std::istream {
public:
    // The base class is built before buffer_ exists, so it starts with no buffer, which sets
    // badbit. Attaching the buffer in the body also clears that state.
    explicit FailingFile(std::string good) : std::istream(nullptr), buffer_(std::move(good)) { rdbuf(&buffer_); }

private:
    BytesThenReadError buffer_;
};

TEST_F(FileCommandsTest, LoadWhoseReadingFailsPartWaySaysSoAndChangesNothing) {
    const std::string file = FixtureBytes("saved-after-plot.txt");
    std::size_t goodBytes = 0;
    // Shares the fixture's store, chart and dialogs, so Now() sees whatever it changes. The opener
    // ignores the name and captures goodBytes by reference, so one command object serves all the
    // cuts.
    core::FileCommands failing{store,
                               chart,
                               core::FileCommandWindow{saveDialog, openDialog, messageBox, Owner, locale},
                               [&goodBytes, &file](const std::string&) -> std::unique_ptr<std::istream> {
                                   return std::make_unique<FailingFile>(file.substr(0, goodBytes));
                               }};
    plot.Plot();
    Load(testfiles::Fixture("count-37.txt"));
    const Snapshot before = Now();
    const std::string name = folder / "x-y.txt";
    // Nothing read, part of the count line, the count line, some records, the last record.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{200}, file.size() - 5}) {
        // The file starts with "100" and a line end, so a cut at 2 leaves "10", which must not
        // pass for a count of 10. The cut five bytes before the end leaves the last record as "100
        // 100  2", where 2 must not pass for the Y of 200.
        goodBytes = cut;
        openDialog.WillChoose(name);
        try {
            failing.Load();
            ADD_FAILURE() << "no error after " << cut << " bytes";
        } catch (const core::EFileReadError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + name + "' を読み込めませんでした");
        } catch (const core::Exception& e) {
            ADD_FAILURE() << "after " << cut << " bytes: " << e.what();
        }
        EXPECT_EQ(Now(), before) << "after " << cut << " bytes";
    }
}

TEST_F(FileCommandsTest, LoadOfAnUnreadableFileFailsToOpen) {
    // Permission bits do not stop root, so the load has to run as another user, and switching to
    // one needs root in the first place.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(folder.Path().c_str(), 0755);
    // The folder is open to everybody and the file to its owner alone, so it is the file that
    // refuses the child.
    const std::string name = folder / "secret.txt";
    WriteBytes(name, FixtureBytes("saved-after-plot.txt"));
    ::chmod(name.c_str(), 0600);
    const std::string result = testfiles::RunInChild(
        [&] {
            try {
                Load(name);
            } catch (const core::EFileOpenError&) {
                // Nothing was plotted or loaded before, so an untouched window equals an empty
                // snapshot.
                return Now() == Snapshot{} ? "" : "the load changed the window";
            }
            return "no open error";
        },
        testfiles::ChildLimits::Unprivileged());
    EXPECT_EQ(result, "");
}

TEST_F(FileCommandsTest, ConversionErrorChangesNothing) {
    plot.Plot();
    Load(testfiles::Fixture("count-37.txt"));
    const Snapshot before = Now();
    WriteBytes(folder / "empty.txt", "");
    // Good records follow the bad count line, and none of them may be loaded.
    WriteBytes(folder / "letter.txt", "x\n" + FixtureBytes("saved-after-plot.txt"));
    const std::pair<std::string, std::string> cases[] = {{"empty.txt", "''"}, {"letter.txt", "'x'"}};
    for (const auto& [name, quoted] : cases) {
        try {
            Load(folder / name);
            ADD_FAILURE() << "no error for " << name;
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), quoted + " は浮動小数点数ではありません");
        }
        EXPECT_EQ(Now(), before);
    }
}

TEST_F(FileCommandsTest, TheCountLineUsesTheUsersDecimalSeparator) {
    // Replaces the four bytes of the count line, "100" and its line end. With a comma as separator
    // "12,9" is 12.9, and the count drops the fraction to 12 where rounding would give 13. The
    // same file fails once the separator is a point, so the locale is asked anew at each load.
    WriteBytes(folder / "comma.txt", "12,9\n" + FixtureBytes("saved-after-plot.txt").substr(4));
    locale.separator = ',';
    Load(folder / "comma.txt");
    EXPECT_EQ(store.PointCount, 12);
    EXPECT_EQ(store.ArrayX[11], 12.0);
    locale.separator = '.';
    EXPECT_THROW(Load(folder / "comma.txt"), core::EConvertError);
}

}  // namespace
