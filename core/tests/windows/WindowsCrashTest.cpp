// Saves ended by TerminateProcess at random moments: the target always holds
// one whole content, and what a dead save left behind is gone once the next
// save of the same file has run.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/SafeFileWriter.h"
#include "core/tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using testfiles::ReadBytesIfFile;
using testfiles::TempFolder;
using testfiles::WriteBytes;

// Large enough that a save takes many writes.
const std::string kOld(40000, 'o');
constexpr std::size_t kNewSize = 4000000;

std::string WholeContent(const fs::path& target) {
    const auto bytes = ReadBytesIfFile(target);
    if (!bytes) return "the target is gone";
    if (*bytes == kOld || *bytes == std::string(kNewSize, 'n')) return {};
    return "torn target of " + std::to_string(bytes->size()) + " bytes";
}

std::vector<std::string> Leftovers(const fs::path& target) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        if (entry.path().filename() != target.filename()) names.push_back(entry.path().filename().string());
    return names;
}

// Starts one save of kNewSize bytes in a process of its own.
PROCESS_INFORMATION StartSave(const fs::path& target) {
    const fs::path program = fs::absolute(ASL_SAVE_ONCE);
    std::wstring command = L"\"" + program.wstring() + L"\" \"" + target.wstring() + L"\" " + std::to_wstring(kNewSize);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(
            program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program.string());
    return process;
}

// A child saves over the target and is killed at a random moment, a hundred
// times; after each kill the target is whole, and after one more save of
// its own nothing else is left in the folder.
TEST(WindowsCrash, AKilledSaveLeavesAWholeTargetAndNothingAfterTheNextSave) {
    TempFolder dir;
    const auto target = dir / "x-y.txt";
    WriteBytes(target, kOld);
    std::mt19937 random(20261224);
    std::uniform_int_distribution<DWORD> delay(0, 120);
    int killsThatLeftFiles = 0;
    for (int kill = 0; kill < 100; ++kill) {
        const PROCESS_INFORMATION process = StartSave(target);
        ::Sleep(delay(random));
        ::TerminateProcess(process.hProcess, 9);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        ASSERT_EQ(WholeContent(target), "") << "after kill " << kill;
        if (!Leftovers(target).empty()) ++killsThatLeftFiles;
        const auto outcome = core::SafeFileWriter{}.Write(target.string(), [](std::ostream& out) { out << kOld; });
        ASSERT_EQ(outcome, core::SaveOutcome::Saved);
        ASSERT_EQ(Leftovers(target), std::vector<std::string>{}) << "after kill " << kill;
        ASSERT_EQ(WholeContent(target), "");
    }
    // Some kills must have come in the middle of a save, or nothing was tested.
    EXPECT_GT(killsThatLeftFiles, 0);
}

}  // namespace
