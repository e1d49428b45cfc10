// The plot and load commands into series that already hold many points, with
// the real chart behind the series operations.
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

#include "ArrayFile.h"
#include "Fakes.h"
#include "FileCommands.h"
#include "PlotCommands.h"
#include "Pairs.h"
#include "PointStore.h"
#include "TChart.h"
#include "TFastLineSeries.h"
#include "TestFiles.h"

namespace {

// Two series holding what `points / 100` clicks on 実行 would have left.
struct FilledChart {
    TChart chart;
    TFastLineSeries* series1 = new TFastLineSeries(&chart);
    TFastLineSeries* series2 = new TFastLineSeries(&chart);
    std::int64_t points;

    explicit FilledChart(std::int64_t count) : points(count) { Refill(); }

    void Refill() {
        series1->Clear();
        series2->Clear();
        const std::int64_t repeats = points / 100;
        for (int x = 1; x <= 100; ++x)
            for (std::int64_t r = 0; r < repeats; ++r) {
                series1->AddXY(x, x, "", core::SeriesColour);
                series2->AddXY(x, 2 * x, "", core::SeriesColour);
            }
    }
    // Every command adds points; start again before they change the size measured.
    void KeepSize(benchmark::State& state) {
        if (series1->Count() < points + 2000) return;
        state.PauseTiming();
        Refill();
        state.ResumeTiming();
    }
};

void PlotCommand(benchmark::State& state) {
    FilledChart filled(state.range(0));
    core::PointStore store;
    core::PlotCommands commands(store, filled.chart);
    for (auto _ : state) {
        commands.Plot();
        filled.KeepSize(state);
    }
}

void LoadCommand(benchmark::State& state) {
    FilledChart filled(state.range(0));
    const testfiles::TempFolder folder;
    const std::string path = folder / "plotted.txt";
    {
        core::PointStore plotted;
        core::PlotCommands(plotted, filled.chart).Plot();
        std::ofstream out(path);
        core::WriteArrayFile(out, plotted);
    }
    core::PointStore store;
    fakes::FakeDialog saveDialog, openDialog;
    openDialog.WillChoose(path);
    fakes::FakeMessageBox messageBox;
    fakes::FakeLocale locale('.');
    core::FileCommands commands(store, filled.chart, {saveDialog, openDialog, messageBox, 0, locale});
    for (auto _ : state) {
        commands.Load();
        filled.KeepSize(state);
    }
}

constexpr std::int64_t PointCounts[] = {0, 100'000, 1'000'000};
constexpr std::int64_t Most = PointCounts[std::size(PointCounts) - 1];

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t points : PointCounts) benchmark->Arg(points);
    benchmark->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// Each size against an empty chart.
std::vector<bench::Pair> CommandPairs() {
    std::vector<bench::Pair> pairs;
    for (const std::int64_t points : PointCounts) {
        const std::string into = " into " + std::to_string(points) + " / into 0 points";
        pairs.push_back({"load command" + into, bench::RealTimeName("LoadCommand", points),
                         bench::RealTimeName("LoadCommand", 0), points == Most ? "ours < 10 ms" : ""});
        pairs.push_back({"plot command" + into, bench::RealTimeName("PlotCommand", points),
                         bench::RealTimeName("PlotCommand", 0), ""});
    }
    return pairs;
}

[[maybe_unused]] const bool added = bench::AddPairs(CommandPairs());

}  // namespace

BENCHMARK(PlotCommand)->Apply(Sizes);
BENCHMARK(LoadCommand)->Apply(Sizes);
