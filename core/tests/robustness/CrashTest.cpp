// Saves ended by SIGKILL at any moment, and saves of two processes at once:
// the target always holds one whole content, and what a dead save left
// behind is gone once the next save of the same file has run.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/SafeFileWriter.h"
#include "core/tests/support/ChildProcess.h"
#include "core/tests/support/TableRows.h"
#include "core/tests/support/TestFiles.h"

namespace robustness {
namespace {

namespace fs = std::filesystem;
using testfiles::ChildLimits;
using testfiles::ReadBytesIfFile;
using testfiles::RunInChild;
using testfiles::TempFolder;
using testfiles::WriteBytes;

// Two contents of different sizes, large enough to take many writes.
const std::string kOld(40000, 'o');
const std::string kNew(90000, 'n');

core::SaveOutcome Save(const fs::path& target, const std::string& bytes, const core::SaveProbe& probe = {}) {
    return core::SafeFileWriter{probe}.Write(target.string(), [&](std::ostream& out) { out << bytes; });
}

// Every name in the folder but the target's.
std::vector<std::string> Leftovers(const fs::path& target) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
        if (entry.path().filename() != target.filename()) names.push_back(entry.path().filename().string());
    return names;
}

// Empty when the target holds one of the two contents whole.
std::string WholeContent(const fs::path& target) {
    const auto bytes = ReadBytesIfFile(target);
    if (!bytes) return "the target is gone";
    if (*bytes != kOld && *bytes != kNew) return "torn target of " + std::to_string(bytes->size()) + " bytes";
    return {};
}

void SleepMicroseconds(long microseconds) {
    const timespec pause{0, microseconds * 1000};
    nanosleep(&pause, nullptr);
}

class RandomKills : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Kinds, RandomKills, ::testing::Bool(), [](const auto& row) {
    return row.param ? "NamedTemps" : "UnnamedTemps";
});

// A child saves over the target in a loop and is killed at a random moment,
// a few hundred times; after each kill the parent checks and saves once.
TEST_P(RandomKills, LeaveAWholeTargetAndNothingAfterTheNextSave) {
    const core::SaveProbe probe{{}, GetParam()};
    TempFolder dir;
    const auto target = dir / "x-y.txt";
    WriteBytes(target, kOld);
    std::mt19937 random(20261222);
    std::uniform_int_distribution<long> delay(0, 4000);
    constexpr int kKills = 300;
    int killsThatLeftFiles = 0;
    for (int kills = 0; kills < kKills; ++kills) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (;;) {
                Save(target, kNew, probe);
                Save(target, kOld, probe);
            }
        }
        SleepMicroseconds(delay(random));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_EQ(WholeContent(target), "") << "after kill " << kills;
        if (!Leftovers(target).empty()) ++killsThatLeftFiles;
        ASSERT_EQ(Save(target, kOld), core::SaveOutcome::Saved);
        ASSERT_EQ(Leftovers(target), std::vector<std::string>{}) << "after kill " << kills << " and the next save";
    }
    std::printf("%d kills, %d left a file behind until the next save\n", kKills, killsThatLeftFiles);
}

// A save killed after each of its steps in turn, with either kind of new file.
TEST(Crash, ASaveKilledAfterAnyStepLeavesAWholeTargetAndNothingAfterTheNextSave) {
    using core::SaveStep;
    for (const bool namedTempOnly : {false, true}) {
        for (const SaveStep last :
             {SaveStep::TempCreated, SaveStep::ContentWritten, SaveStep::TempNamed, SaveStep::Replaced}) {
            TempFolder dir;
            const auto target = dir / "x-y.txt";
            WriteBytes(target, kOld);
            const core::SaveProbe killer{[last](SaveStep step, int) {
                                             if (step == last) raise(SIGKILL);
                                         },
                                         namedTempOnly};
            EXPECT_EQ(RunInChild([&] { return Save(target, kNew, killer) == core::SaveOutcome::Saved ? "" : "failed"; },
                                 ChildLimits{}),
                      "child ended by signal 9 ");
            const std::string where = "killed after step " + std::to_string(static_cast<int>(last)) +
                                      (namedTempOnly ? " (named temp)" : " (unnamed temp)");
            EXPECT_EQ(WholeContent(target), "") << where;
            EXPECT_EQ(ReadBytesIfFile(target), last == SaveStep::Replaced ? kNew : kOld) << where;
            EXPECT_EQ(Save(target, kOld), core::SaveOutcome::Saved) << where;
            EXPECT_EQ(Leftovers(target), std::vector<std::string>{}) << where;
        }
    }
}

// ---- killed at each system call of a save, by strace's fault injection ----

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool StraceTraces() { return Shell("strace -qq -o /dev/null true 2>/dev/null") == 0; }

// The command that saves 9000 bytes over `target` with a `kind` temp file.
// LeakSanitizer, when built in, cannot run under ptrace.
std::string SaveOnce(const fs::path& target, const std::string& kind) {
    return "env ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + std::string(ASL_SAVE_ONCE) + " " + target.string() +
           " 9000 " + kind;
}

// One system call of a trace, and which call of that name it was, counted
// from the start of the process, as strace counts for its injections.
struct TracedCall {
    std::string name;
    int number = 0;
};

// The name of the system call a line of a trace shows; empty for signals,
// exits and anything else.
std::string CallName(const std::string& line) {
    const auto paren = line.find('(');
    if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0 || paren == std::string::npos) return {};
    return line.substr(0, paren);
}

// The helper's marker: the save's own calls come after it.
constexpr const char* kSaveMarker = "getppid";

// The system calls of the save in a trace: those after the helper's marker.
std::vector<TracedCall> CallsOfTheSave(const fs::path& log) {
    std::ifstream in(log);
    std::map<std::string, int> seen;
    std::vector<TracedCall> calls;
    bool inSave = false;
    for (std::string line; std::getline(in, line);) {
        const std::string name = CallName(line);
        if (name.empty()) continue;
        const int number = ++seen[name];
        if (name == "exit_group") break;
        if (inSave) calls.push_back({name, number});
        if (name == kSaveMarker) inSave = true;
    }
    return calls;
}

bool IsRename(const std::string& name) { return name == "rename" || name == "renameat" || name == "renameat2"; }

// What a save that was killed by an injection did, from its own trace: the
// numbering of calls such as mmap can differ from one run to the next (the
// sanitizers' allocator), so the kill may land elsewhere than where it was aimed.
struct KilledSave {
    bool killedInSave = false;
    bool renamed = false;
};

KilledSave ReadKilledSave(const fs::path& log) {
    std::ifstream in(log);
    KilledSave save;
    bool inSave = false;
    bool lastCallUnfinished = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("+++ killed by SIGKILL", 0) == 0) save.killedInSave = inSave && lastCallUnfinished;
        const std::string name = CallName(line);
        if (name.empty()) continue;
        lastCallUnfinished = line.ends_with("= ?");
        if (inSave && IsRename(name) && line.ends_with("= 0")) save.renamed = true;
        if (name == kSaveMarker) inSave = true;
    }
    return save;
}

TEST(Crash, ASaveKilledAtEachSystemCallLeavesAWholeTargetAndNothingAfterTheNextSave) {
    if (!StraceTraces()) GTEST_SKIP() << "strace is missing or may not trace here";
    const std::string kAfter(9000, 'n');
    for (const std::string kind : {"unnamed", "named"}) {
        TempFolder dir;
        const auto target = dir / "x-y.txt";
        const auto log = dir.Path().parent_path() / (dir.Path().filename().string() + ".trace");
        WriteBytes(target, kOld);
        const std::string save = SaveOnce(target, kind);
        ASSERT_EQ(Shell("strace -qq -o " + log.string() + " " + save), 0);
        const auto calls = CallsOfTheSave(log);
        fs::remove(log);
        ASSERT_GT(calls.size(), 10u) << "no save found in the trace";
        bool renamedOnce = false;
        std::size_t killsInSave = 0;
        for (const auto& call : calls) {
            WriteBytes(target, kOld);
            const std::string where = kind + " temp, killed at " + call.name + " #" + std::to_string(call.number);
            Shell("strace -qq -o " + log.string() + " -e inject=" + call.name +
                  ":signal=SIGKILL:when=" + std::to_string(call.number) + " " + save + " 2>/dev/null");
            const KilledSave run = ReadKilledSave(log);
            fs::remove(log);
            if (run.killedInSave) ++killsInSave;
            renamedOnce = renamedOnce || run.renamed;
            const auto bytes = ReadBytesIfFile(target);
            ASSERT_TRUE(bytes == kOld || bytes == kAfter) << where << ": torn or lost target";
            // Killed on entry to a call: a rename that was killed has not happened.
            EXPECT_EQ(bytes == kAfter, run.renamed) << where;
            EXPECT_EQ(Save(target, kOld), core::SaveOutcome::Saved) << where;
            EXPECT_EQ(Leftovers(target), std::vector<std::string>{}) << where << " and the next save";
        }
        EXPECT_TRUE(renamedOnce) << "the save renamed nothing";
        // Most kills must land where they were aimed, or this tests little.
        EXPECT_GT(killsInSave, calls.size() / 2) << kind;
        std::printf(
            "%s temp: killed at %zu of %zu system calls of the save\n", kind.c_str(), killsInSave, calls.size());
    }
}

// The save's system calls, traced; nothing when the save failed.
std::vector<TracedCall> TraceOfASave(const fs::path& target, const std::string& kind) {
    const auto log = target.parent_path().parent_path() / (target.parent_path().filename().string() + ".trace");
    const std::string save = SaveOnce(target, kind);
    const int status = Shell("strace -qq -o " + log.string() + " " + save);
    auto calls = CallsOfTheSave(log);
    fs::remove(log);
    if (status != 0) return {};
    return calls;
}

// A folder that anyone may fill (one command for any user of a shared
// folder) must not make each save slower: the save takes the same system
// calls beside 20000 other files as beside none, and never lists the folder.
TEST(SaveCost, TheSameSystemCallsWhateverTheFolderHolds) {
    if (!StraceTraces()) GTEST_SKIP() << "strace is missing or may not trace here";
    for (const std::string kind : {"unnamed", "named"}) {
        TempFolder empty;
        TempFolder full;
        for (const TempFolder* dir : {&empty, &full}) WriteBytes(*dir / "x-y.txt", kOld);
        for (int i = 0; i < 20000; ++i) WriteBytes(full / (".x-y.txt.other" + std::to_string(i)), "");
        const auto fewer = TraceOfASave(empty / "x-y.txt", kind);
        const auto more = TraceOfASave(full / "x-y.txt", kind);
        ASSERT_FALSE(fewer.empty()) << kind;
        std::vector<std::string> fewerNames, moreNames;
        for (const auto& call : fewer) fewerNames.push_back(call.name);
        for (const auto& call : more) moreNames.push_back(call.name);
        EXPECT_EQ(moreNames, fewerNames) << kind;
        for (const auto& name : moreNames) EXPECT_NE(name, "getdents64") << kind;
    }
}

// The folder's sync after the rename fails (an I/O error, injected by
// strace at the save's second fsync, the first being the new file's): the
// new content is in place, but the save says that it is not yet safe.
TEST(SaveFault, AFailedSyncOfTheFolderIsNotTakenForSuccess) {
    if (!StraceTraces()) GTEST_SKIP() << "strace is missing or may not trace here";
    for (const std::string kind : {"unnamed", "named"}) {
        TempFolder dir;
        const auto target = dir / "x-y.txt";
        WriteBytes(target, kOld);
        const auto calls = TraceOfASave(target, kind);
        std::vector<std::string> syncs;
        for (const auto& call : calls)
            if (call.name == "fsync" || call.name == "fdatasync") syncs.push_back(call.name);
        ASSERT_EQ(syncs, (std::vector<std::string>{"fsync", "fsync"})) << kind;
        WriteBytes(target, kOld);
        const std::string save = SaveOnce(target, kind);
        const int status = Shell("strace -qq -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=2 " + save);
        EXPECT_EQ(status, static_cast<int>(core::SaveOutcome::SavedNotDurable)) << kind;
        EXPECT_EQ(ReadBytesIfFile(target), std::string(9000, 'n')) << kind;
        EXPECT_EQ(Leftovers(target), std::vector<std::string>{}) << kind;
    }
}

// Closing the new file fails (an I/O error, injected by strace at the close
// that follows the new file's sync), as a file system that writes back late
// reports a write error: the save fails, and the old file stays whole.
TEST(SaveFault, AFailedCloseOfTheNewFileFailsTheSave) {
    if (!StraceTraces()) GTEST_SKIP() << "strace is missing or may not trace here";
    for (const std::string kind : {"unnamed", "named"}) {
        TempFolder dir;
        const auto target = dir / "x-y.txt";
        WriteBytes(target, kOld);
        const auto calls = TraceOfASave(target, kind);
        const auto sync =
            std::find_if(calls.begin(), calls.end(), [](const TracedCall& c) { return c.name == "fsync"; });
        ASSERT_TRUE(sync != calls.end() && sync + 1 != calls.end() && (sync + 1)->name == "close")
            << kind << ": the new file is not closed right after its sync";
        WriteBytes(target, kOld);
        const std::string save = SaveOnce(target, kind);
        const int status = Shell("strace -qq -o /dev/null -e trace=close -e inject=close:error=EIO:when=" +
                                 std::to_string((sync + 1)->number) + " " + save);
        EXPECT_EQ(status, static_cast<int>(core::SaveOutcome::WriteFailed)) << kind;
        EXPECT_TRUE(ReadBytesIfFile(target) == kOld) << kind << ": the old file did not stay whole";
        EXPECT_EQ(Leftovers(target), std::vector<std::string>{}) << kind;
    }
}

// The same for a file with a second name, which is rewritten in place: the
// close after its sync fails, and the save must say so. The new bytes are
// already in place then, whole.
TEST(SaveFault, AFailedCloseOfAFileRewrittenInPlaceFailsTheSave) {
    if (!StraceTraces()) GTEST_SKIP() << "strace is missing or may not trace here";
    TempFolder dir;
    const auto target = dir / "x-y.txt";
    WriteBytes(target, kOld);
    fs::create_hard_link(target, dir / "second-name.txt");
    const auto calls = TraceOfASave(target, "unnamed");
    const auto isSync = [](const TracedCall& c) { return c.name == "fsync"; };
    const auto sync = std::find_if(calls.begin(), calls.end(), isSync);
    ASSERT_TRUE(sync != calls.end() && sync + 1 != calls.end() && (sync + 1)->name == "close")
        << "the file is not closed right after its sync";
    ASSERT_EQ(std::count_if(calls.begin(), calls.end(), isSync), 1) << "not rewritten in place";
    WriteBytes(target, kOld);
    const int status = Shell("strace -qq -o /dev/null -e trace=close -e inject=close:error=EIO:when=" +
                             std::to_string((sync + 1)->number) + " " + SaveOnce(target, "unnamed"));
    EXPECT_EQ(status, static_cast<int>(core::SaveOutcome::WriteFailed));
    EXPECT_EQ(ReadBytesIfFile(target), std::string(9000, 'n'));
    EXPECT_EQ(ReadBytesIfFile(dir / "second-name.txt"), std::string(9000, 'n')) << "no longer one file";
    EXPECT_EQ(Leftovers(target), std::vector<std::string>{"second-name.txt"});
}

// Two processes saving the same file round after round: every save of each
// succeeds (none loses its new file to the other's clean-up), the target
// ends whole and nothing is left beside it. Named temps, which the other's
// clean-up can see while they are written, are the harder case.
class TwoProcesses : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Kinds, TwoProcesses, ::testing::Bool(), [](const auto& row) {
    return row.param ? "NamedTemps" : "UnnamedTemps";
});

TEST_P(TwoProcesses, SavingTheSameFileAtOnceBothSucceed) {
    const core::SaveProbe probe{{}, GetParam()};
    TempFolder dir;
    const auto target = dir / "x-y.txt";
    WriteBytes(target, kOld);
    constexpr int kRounds = 300;
    auto saver = [&](const std::string& bytes) {
        return [&target, &bytes, &probe] {
            int failed = 0;
            for (int round = 0; round < kRounds; ++round)
                if (Save(target, bytes, probe) != core::SaveOutcome::Saved) ++failed;
            return failed == 0 ? std::string() : std::to_string(failed) + " saves failed";
        };
    };
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(RunInChild(saver(kNew), ChildLimits{}).empty() ? 0 : 1);
    EXPECT_EQ(RunInChild(saver(kOld), ChildLimits{}), "");
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's saves failed";
    EXPECT_EQ(WholeContent(target), "");
    EXPECT_EQ(Leftovers(target), std::vector<std::string>{});
}

}  // namespace
}  // namespace robustness
