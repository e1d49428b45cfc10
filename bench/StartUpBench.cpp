// Start-up to the first painted frame: the main window, and a bare main
// window holding an empty chart view. Measured twice: inside this process
// (the window alone), and as a whole program from exec to first frame. The
// two sides take turns in one benchmark, so that a change of the machine's
// load during the run touches both alike.
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

#include "BareWindow.h"
#include "FirstFrame.h"
#include "Pairs.h"
#include "TChart.h"
#include "Unit1.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs `ours` and `reference` in turn; reports each one's time per
// iteration, in seconds, as the counters "ours" and "reference".
template <typename Ours, typename Reference>
void TakeTurns(benchmark::State& state, Ours&& ours, Reference&& reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    bool oursFirst = true;
    const auto timed = [](auto&& run) {
        const Clock::time_point start = Clock::now();
        const bool ok = run();
        return ok ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    };
    for (auto _ : state) {
        const double first = oursFirst ? timed(ours) : timed(reference);
        const double second = oursFirst ? timed(reference) : timed(ours);
        if (first < 0 || second < 0) {
            state.SkipWithError("a start-up failed");
            return;
        }
        oursSeconds += oursFirst ? first : second;
        referenceSeconds += oursFirst ? second : first;
        oursFirst = !oursFirst;
    }
    state.counters["ours"] = benchmark::Counter(oursSeconds, benchmark::Counter::kAvgIterations);
    state.counters["reference"] = benchmark::Counter(referenceSeconds, benchmark::Counter::kAvgIterations);
}

bool ShowForm() {
    auto form = std::make_unique<TForm1>();
    bench::ShowUntilPainted(*form, *form->Chart1);
    return true;
}

bool ShowBareWindow() {
    bench::ShowBareWindow();
    return true;
}

// Runs a probe program that starts, paints its first frame and exits.
bool RunProbe(const char* path) {
    char* const argv[] = {const_cast<char*>(path), nullptr};
    // Qt's start-up notes on stderr would only clutter the table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawn(&child, path, &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void InProcess(benchmark::State& state) { TakeTurns(state, ShowForm, ShowBareWindow); }

void WholeProgram(benchmark::State& state) {
    TakeTurns(state, [] { return RunProbe(ASL_PROBE_FORM); }, [] { return RunProbe(ASL_PROBE_BARE); });
}

// Both sides of each pair are counters of one benchmark.
[[maybe_unused]] const bool added = bench::AddPairs({
    {"start-up to first frame: TForm1 / bare QMainWindow", "StartUp/InProcess/real_time:ours",
     "StartUp/InProcess/real_time:reference", "<= 1.2"},
    {"start-up, whole program: TForm1 / bare QMainWindow", "StartUp/WholeProgram/real_time:ours",
     "StartUp/WholeProgram/real_time:reference", "<= 1.2"},
});

}  // namespace

BENCHMARK(InProcess)->Name("StartUp/InProcess")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(WholeProgram)->Name("StartUp/WholeProgram")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
