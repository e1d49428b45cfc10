// The array file on Windows, through the real file commands: its line ends,
// names outside any code page, the save's sharing, attributes and leftovers,
// and loads of what is not a file on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ArrayFile.h"
#include "core/Exceptions.h"
#include "core/FileCommands.h"
#include "core/OutputFile.h"
#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "core/SafeFileWriter.h"
#include "core/tests/support/Fakes.h"
#include "core/tests/support/TestFiles.h"

// After the core's headers: its MB_OK is a macro here.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using testfiles::FixtureBytes;
using testfiles::ReadBytes;
using testfiles::WriteBytes;

std::string Utf8(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

fs::path FromUtf8(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

// A fixture's lines as the file on Windows ends them.
std::string WithCrLf(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

DWORD Attributes(const fs::path& path) { return ::GetFileAttributesW(path.c_str()); }

class WindowsFilesTest : public ::testing::Test {
protected:
    void Save(const fs::path& name) {
        saveDialog.WillChoose(Utf8(name));
        files.Save();
    }
    void Load(const std::string& name) {
        openDialog.WillChoose(name);
        files.Load();
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const auto& call : messageBox.calls) texts.push_back(call.text);
        return texts;
    }

    testfiles::TempFolder folder;
    core::PointStore store;
    fakes::FakeChart chart;
    fakes::FakeDialog saveDialog;
    fakes::FakeDialog openDialog;
    fakes::FakeMessageBox messageBox;
    fakes::FakeLocale locale{'.'};
    core::PlotCommands plot{store, chart};
    core::FileCommands files{store, chart, core::FileCommandWindow{saveDialog, openDialog, messageBox, 0, locale}};
};

TEST_F(WindowsFilesTest, ASaveEndsEachLineInCarriageReturnAndLineFeed) {
    plot.Plot();
    Save(folder / "x-y.txt");
    const std::string bytes = ReadBytes(folder / "x-y.txt");
    EXPECT_EQ(bytes.substr(0, 20), "100\r\n1  1  2  \r\n2  2");
    EXPECT_EQ(bytes, WithCrLf(FixtureBytes("saved-after-plot.txt")));
    EXPECT_TRUE(messageBox.calls.empty());
}

TEST_F(WindowsFilesTest, ALoadReadsBothLineEnds) {
    const std::string lf = FixtureBytes("count-37.txt");
    WriteBytes(folder / "lf.txt", lf);
    WriteBytes(folder / "crlf.txt", WithCrLf(lf));
    Load(Utf8(folder / "lf.txt"));
    const core::PointStore fromLf = store;
    store = core::PointStore{};
    Load(Utf8(folder / "crlf.txt"));
    EXPECT_EQ(store.PointCount, 37);
    EXPECT_EQ(store.PointCount, fromLf.PointCount);
    EXPECT_EQ(store.ArrayY, fromLf.ArrayY);
}

// Names no code page holds: Japanese, a symbol and a character beyond the
// 16-bit range, saved and loaded back under exactly that name.
TEST_F(WindowsFilesTest, AnyNameSavesAndLoadsBack) {
    plot.Plot();
    const fs::path name = folder.Path() / FromUtf8("配列 データ ✓ 𝄞.txt");
    Save(name);
    EXPECT_TRUE(messageBox.calls.empty());
    EXPECT_EQ(folder.Names().size(), 1u);
    EXPECT_TRUE(fs::exists(name));
    const core::PointStore saved = store;
    store = core::PointStore{};
    Load(Utf8(name));
    EXPECT_EQ(store.ArrayY, saved.ArrayY);
}

TEST_F(WindowsFilesTest, AReadOnlyFileIsRefusedAndKept) {
    const fs::path name = folder / "locked.txt";
    WriteBytes(name, "old");
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    plot.Plot();
    Save(name);
    ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"ファイルが開けませんでした。"});
    EXPECT_EQ(ReadBytes(name), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"locked.txt"});
}

TEST_F(WindowsFilesTest, AFileHeldWithoutSharingIsRefusedAndKept) {
    const fs::path name = folder / "held.txt";
    WriteBytes(name, "old");
    HANDLE held = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Save(name);
    ::CloseHandle(held);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"ファイルが開けませんでした。"});
    EXPECT_EQ(ReadBytes(name), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"held.txt"});
}

TEST_F(WindowsFilesTest, AReplacedFileKeepsItsAttributes) {
    const fs::path name = folder / "kept.txt";
    WriteBytes(name, "old");
    ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_NE(Attributes(name) & FILE_ATTRIBUTE_HIDDEN, 0u) << "this file system keeps no attributes";
    plot.Plot();
    Save(name);
    EXPECT_TRUE(messageBox.calls.empty());
    EXPECT_NE(Attributes(name) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(ReadBytes(name), WithCrLf(FixtureBytes("saved-after-plot.txt")));
    // and a new file is not hidden like the save's own temporary file
    Save(folder / "new.txt");
    EXPECT_EQ(Attributes(folder / "new.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsFilesTest, AFolderIsRefusedForSaveAndLoad) {
    fs::create_directory(folder / "a-folder");
    Save(folder / "a-folder");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"ファイルが開けませんでした。"});
    Save(folder / "missing" / "x.txt");
    EXPECT_EQ(Warnings().size(), 2u);
    EXPECT_THROW(Load(Utf8(folder / "a-folder")), core::EFileOpenError);
    EXPECT_TRUE(fs::is_directory(folder / "a-folder"));
}

std::string TempName(int slot) { return ".x-y.txt.array-save-load-tmp" + std::to_string(slot); }

// A temporary file as a live save holds it: open without sharing.
class HeldFile {
public:
    explicit HeldFile(const fs::path& path)
        : handle_(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)) {}
    ~HeldFile() {
        if (Held()) ::CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Temporary files that a dead save left go with the next save of the same
// file; one a live save holds open, and other programs' files, stay.
TEST_F(WindowsFilesTest, RemovesItsOwnDeadTempsAndNothingElse) {
    const int liveSlot = 5;
    std::vector<std::string> dead;
    for (int slot = 0; slot < 8; ++slot)
        if (slot != liveSlot) dead.push_back(TempName(slot));
    const std::vector<std::string> others = {".x-y.txt.array-save-load-tmp12x",
                                             ".x-y.txt.array-save-load-tmp1.bak",
                                             ".x-y.txt.array-save-load-tmp8",
                                             ".x-y.txt.array-save-load-tmp01",
                                             ".x-y.txt.array-save-load-tmp123456789",
                                             ".x-y.txt.other-tmp1",
                                             ".z.txt.array-save-load-tmp1",
                                             "x-y.txt.array-save-load-tmp1"};
    for (const auto& name : dead) WriteBytes(folder / name, "left");
    for (const auto& name : others) WriteBytes(folder / name, "other");
    {
        const HeldFile live(folder / TempName(liveSlot));
        ASSERT_TRUE(live.Held());
        Save(folder / "x-y.txt");
    }
    EXPECT_TRUE(messageBox.calls.empty());
    for (const auto& name : dead) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : others) EXPECT_EQ(ReadBytes(folder / name), "other") << name;
    EXPECT_TRUE(fs::exists(folder / TempName(liveSlot)));
}

// Each temporary name is tried in turn: a save goes through whichever one
// live saves leave free, and with all of them held it is refused before it
// writes anything, so the old file stays whole and the held ones stay.
TEST_F(WindowsFilesTest, TakesAnyFreeTempNameAndIsRefusedWhenAllAreHeld) {
    const std::string saved = WithCrLf(FixtureBytes("saved-after-plot.txt"));
    plot.Plot();
    struct Case {
        std::optional<int> freeSlot;
        bool targetExists;
    };
    std::vector<Case> cases;
    for (int slot = 0; slot < 8; ++slot) cases.push_back({slot, true});
    cases.push_back({std::nullopt, true});
    cases.push_back({std::nullopt, false});
    for (const Case& c : cases) {
        const std::string label =
            (c.freeSlot ? "tmp" + std::to_string(*c.freeSlot) + " free" : std::string("all held")) +
            (c.targetExists ? ", old file" : ", new file");
        testfiles::TempFolder here;
        const fs::path name = here / "x-y.txt";
        if (c.targetExists) WriteBytes(name, "old");
        messageBox.calls.clear();
        {
            std::vector<std::unique_ptr<HeldFile>> held;
            for (int slot = 0; slot < 8; ++slot) {
                if (slot == c.freeSlot) continue;
                held.push_back(std::make_unique<HeldFile>(here / TempName(slot)));
                ASSERT_TRUE(held.back()->Held()) << label;
            }
            Save(name);
        }
        if (c.freeSlot) {
            EXPECT_TRUE(messageBox.calls.empty()) << label;
            EXPECT_EQ(ReadBytes(name), saved) << label;
            EXPECT_FALSE(fs::exists(here / TempName(*c.freeSlot))) << label;
        } else {
            EXPECT_EQ(Warnings(), std::vector<std::string>{"ファイルが開けませんでした。"}) << label;
            if (c.targetExists)
                EXPECT_EQ(ReadBytes(name), "old") << label;
            else
                EXPECT_FALSE(fs::exists(name)) << label;
        }
        EXPECT_EQ(here.Names().size(), (c.freeSlot || c.targetExists ? 1u : 0u) + (c.freeSlot ? 7u : 8u)) << label;
    }
}

// While it is written, the new content opens for nobody else, not even for
// reading; the old file stays readable all the while.
TEST_F(WindowsFilesTest, TheNewContentOpensForNobodyElseUntilItIsComplete) {
    const fs::path name = folder / "x-y.txt";
    WriteBytes(name, "old");
    std::vector<std::string> seen;
    const core::SafeFileWriter writer(core::SaveProbe{[&](core::SaveStep step, int) {
        if (step == core::SaveStep::Replaced) return;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            if (entry.path().filename() == "x-y.txt") {
                if (ReadBytes(entry.path()) != "old") seen.push_back("the target changed early");
                continue;
            }
            HANDLE other = ::CreateFileW(entry.path().c_str(),
                                         GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr,
                                         OPEN_EXISTING,
                                         0,
                                         nullptr);
            if (other != INVALID_HANDLE_VALUE) {
                seen.push_back("opened at step " + std::to_string(static_cast<int>(step)));
                ::CloseHandle(other);
            }
        }
    }});
    EXPECT_EQ(writer.Write(Utf8(name), [](std::ostream& out) { out << "new\n"; }), core::SaveOutcome::Saved);
    EXPECT_EQ(seen, std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(name), "new\r\n");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"x-y.txt"});
}

TEST_F(WindowsFilesTest, AFailingStreamLeavesTheOldBytesAndNoNewFile) {
    const fs::path name = folder / "x-y.txt";
    WriteBytes(name, "old");
    const auto outcome = core::SafeFileWriter{}.Write(Utf8(name), [](std::ostream& out) {
        out << "partial";
        out.setstate(std::ios::badbit);
    });
    EXPECT_EQ(outcome, core::SaveOutcome::WriteFailed);
    EXPECT_EQ(ReadBytes(name), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"x-y.txt"});
}

// Wine's view of the host's device that is always full, as a descriptor;
// -1 where there is none.
int OpenFullDevice() {
    HANDLE handle = ::CreateFileW(
        L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

// A full disk: the writer's stream reports it, both when more than its
// buffer holds is written at once and when the buffer goes out at the close.
TEST(WindowsOutputFile, AFullDeviceFailsTheWriteAndTheClose) {
    for (const bool beyondTheBuffer : {true, false}) {
        const int fd = OpenFullDevice();
        if (fd < 0) GTEST_SKIP() << "no device that is always full here (wine's Z:\\dev\\full)";
        core::OutputFile file(fd);
        core::WriteArrayFile(file.Stream(), core::PointStore{});
        if (beyondTheBuffer) {
            file.Stream() << std::string(10'000, 'x');
            EXPECT_FALSE(file.Stream().good());
        }
        EXPECT_FALSE(file.Close()) << (beyondTheBuffer ? "written at once" : "held in the buffer until closed");
    }
}

// A save to a full disk, a small file system that the script running this
// suite fills and names in ASL_FULL_FOLDER (as wine names it): the
// write-failure warning, and the old file and its folder as they were.
TEST_F(WindowsFilesTest, ASaveToAFullDiskWarnsAndKeepsTheOldFile) {
    const wchar_t* where = ::_wgetenv(L"ASL_FULL_FOLDER");
    if (where == nullptr || *where == L'\0') GTEST_SKIP() << "no full disk given in ASL_FULL_FOLDER";
    const fs::path full(where);
    const fs::path name = full / "x-y.txt";
    const std::string old = ReadBytes(name);
    const auto names = testfiles::NamesIn(full);
    plot.Plot();
    Save(name);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"ファイルに書き込めませんでした。"});
    EXPECT_EQ(ReadBytes(name), old);
    EXPECT_EQ(testfiles::NamesIn(full), names);
}

// A pipe with no writer and a console would keep a read waiting: each is
// refused at once with the open error, and the window keeps what it had.
TEST_F(WindowsFilesTest, ALoadRefusesWhatIsNotAFileOnDisk) {
    const std::wstring pipeName = L"\\\\.\\pipe\\asl-test-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    plot.Plot();
    const core::PointStore before = store;
    const std::string pipeUtf8 = Utf8(fs::path(pipeName));
    // The device that reads as empty first: where it is read, the others would wait.
    for (const std::string& name : {std::string("NUL"), pipeUtf8, std::string("CONIN$")}) {
        std::string error;
        try {
            Load(name);
        } catch (const core::EFileOpenError& e) {
            error = e.what();
        } catch (const std::exception& e) {
            error = std::string("another error: ") + e.what();
        }
        EXPECT_EQ(store.ArrayY, before.ArrayY);
        ASSERT_EQ(error, "'" + name + "' を開けませんでした");
    }
    ::CloseHandle(pipe);
}

}  // namespace
