// Start-up to the first painted frame: the main window, and a bare main
// window holding an empty chart view. Measured twice: inside this process
// (the window alone), and as a whole program from exec to first frame.
#include <QChartView>
#include <QMainWindow>
#include <benchmark/benchmark.h>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "FirstFrame.h"
#include "TChart.h"
#include "Unit1.h"

extern char** environ;

namespace {

void StartUpForm(benchmark::State& state) {
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>();
        bench::ShowUntilPainted(*form, *form->Chart1);
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}

void StartUpBare(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<QMainWindow>();
        auto* view = new QChartView(window.get());
        window->setCentralWidget(view);
        window->resize(561, 377);
        bench::ShowUntilPainted(*window, *view->viewport());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// Runs a probe program that starts, paints its first frame and exits.
void RunProbe(benchmark::State& state, const char* path) {
    for (auto _ : state) {
        char* const argv[] = {const_cast<char*>(path), nullptr};
        // Qt's start-up notes on stderr would only clutter the table.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int started = posix_spawn(&child, path, &quiet, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&quiet);
        if (started != 0) {
            state.SkipWithError("cannot start the probe");
            return;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the probe failed");
            return;
        }
    }
}

void ProcessForm(benchmark::State& state) { RunProbe(state, ASL_PROBE_FORM); }
void ProcessBare(benchmark::State& state) { RunProbe(state, ASL_PROBE_BARE); }

}  // namespace

BENCHMARK(StartUpForm)->Name("StartUp/TForm1")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StartUpBare)->Name("StartUp/BareWindow")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProcessForm)->Name("StartUpProcess/TForm1")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProcessBare)->Name("StartUpProcess/BareWindow")->Unit(benchmark::kMillisecond)->UseRealTime();
