// The plot and load commands with the chart shown: each timed with the
// repaint that follows it, as the window repaints after a command.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "bench/Pairs.h"
#include "core/ArrayFile.h"
#include "core/FileCommands.h"
#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "core/tests/support/Fakes.h"
#include "core/tests/support/TestFiles.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

using Clock = std::chrono::steady_clock;

// The chart as the main window shows it, with its two series.
struct ShownChart {
    TChart chart;
    TFastLineSeries* series1 = new TFastLineSeries(&chart);
    TFastLineSeries* series2 = new TFastLineSeries(&chart);

    ShownChart() {
        chart.resize(417, 377);
        chart.SetTitle(QStringLiteral("y=x,y=2xのグラフ"));
        chart.SetLegendVisible(false);
        series1->SetSeriesColor(Qt::red);
        series2->SetSeriesColor(Qt::green);
        chart.show();
        // Shown once the platform has exposed it; until then repaint() draws nothing.
        QApplication::processEvents();
        chart.repaint();
    }
    // Paints at once, as the window does after a command.
    void Repaint() { chart.repaint(); }
};

// The first press of 実行 on a fresh window: a new chart for every press
// (made and dropped outside the timing), the press and its repaint timed.
void FirstPress(benchmark::State& state) {
    bool drew = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownChart>();
        core::PointStore store;
        core::PlotCommands commands(store, shown->chart);
        const int framesBefore = shown->chart.FramesDrawn();
        state.ResumeTiming();
        commands.Plot();
        shown->Repaint();
        state.PauseTiming();
        drew = drew && shown->chart.FramesDrawn() == framesBefore + 1;
        shown.reset();
        state.ResumeTiming();
    }
    if (!drew) state.SkipWithError("the repaint drew nothing");
}

constexpr std::int64_t Presses = 100'000;
constexpr std::int64_t LastPresses = 10;

// Presses 実行 Presses times on one fresh chart, each press with its
// repaint; the real time is the total. Counters: the first press, and the
// mean of the last LastPresses (the series then hold 10^7 points each).
void ManyPresses(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<ShownChart>();
        core::PointStore store;
        core::PlotCommands commands(store, shown->chart);
        state.ResumeTiming();
        double first = 0, last = 0;
        for (std::int64_t press = 1; press <= Presses; ++press) {
            const Clock::time_point start = Clock::now();
            commands.Plot();
            shown->Repaint();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (press == 1) first = seconds;
            if (press > Presses - LastPresses) last += seconds / LastPresses;
        }
        state.PauseTiming();
        state.counters["first"] = first;
        state.counters["last"] = last;
        shown.reset();
        state.ResumeTiming();
    }
}

// Series holding what `points / 100` presses of 実行 leave, added in X
// order (quicker to make than by pressing).
void Fill(ShownChart& shown, std::int64_t points) {
    shown.series1->Clear();
    shown.series2->Clear();
    for (int x = 1; x <= 100; ++x)
        for (std::int64_t r = 0; r < points / 100; ++r) {
            shown.series1->AddXY(x, x, "", core::NoPointColor);
            shown.series2->AddXY(x, 2 * x, "", core::NoPointColor);
        }
    shown.Repaint();
}

// The load command (open dialog, file, reading, the store, 100 points added
// to each series) and the repaint, into series that already hold points.
void LoadCommand(benchmark::State& state) {
    const std::int64_t points = state.range(0);
    ShownChart shown;
    Fill(shown, points);
    const testfiles::TempFolder folder;
    const std::string path = folder / "plotted.txt";
    {
        core::PointStore plotted;
        fakes::FakeChart discarded;
        core::PlotCommands(plotted, discarded).Plot();
        std::ofstream out(path);
        core::WriteArrayFile(out, plotted);
    }
    core::PointStore store;
    fakes::FakeDialog saveDialog, openDialog;
    openDialog.WillChoose(path);
    fakes::FakeMessageBox messageBox;
    fakes::FakeLocale locale('.');
    core::FileCommands commands(store, shown.chart, {saveDialog, openDialog, messageBox, 0, locale});
    for (auto _ : state) {
        commands.Load();
        shown.Repaint();
        // Every load adds points; start again before they change the size measured.
        if (shown.series1->Count() >= points + 100'000) {
            state.PauseTiming();
            Fill(shown, points);
            state.ResumeTiming();
        }
    }
}

std::vector<bench::Pair> CommandPairs() {
    const std::string many = bench::RealTimeName("PlotPresses", Presses);
    const std::string first = bench::RealTimeName("PlotPress", 1);
    return {
        {"実行 press and repaint: the 100,000th (mean of presses 99,991-100,000, series of 10^7 points) / the 1st "
         "(fresh chart)",
         many + ":last",
         first,
         "<= 2"},
        {"the same, both from the one run of 100,000 presses: mean of the last 10 / the 1st",
         many + ":last",
         many + ":first",
         "<= 2"},
        {"100,000 presses of 実行, each with its repaint, in total / 100,000 x the 1st press (fresh chart)",
         many,
         first,
         "<= 2",
         static_cast<double>(Presses)},
        {"load command and repaint into 1,000,000 / into 0 points per series",
         bench::RealTimeName("LoadCommand", 1'000'000),
         bench::RealTimeName("LoadCommand", 0),
         ""},
    };
}

[[maybe_unused]] const bool added = bench::AddPairs(CommandPairs());

}  // namespace

BENCHMARK(FirstPress)
    ->Name("PlotPress")
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(bench::Repetitions)
    ->MinTime(0.3);
BENCHMARK(ManyPresses)
    ->Name("PlotPresses")
    ->Arg(Presses)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(bench::Repetitions)
    ->Iterations(1);
BENCHMARK(LoadCommand)
    ->Arg(0)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(bench::Repetitions)
    ->MinTime(0.2);
