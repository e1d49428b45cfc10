// Repainting the chart, ours and a plain Qt Charts line series, with the same
// points: after a change of the data, and with the data unchanged.
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>

#include "BenchData.h"
#include "Pairs.h"
#include "TChart.h"
#include "TFastLineSeries.h"

namespace {

constexpr int ChartWidth = 417;
constexpr int ChartHeight = 377;
const QString Title = QStringLiteral("y=x,y=2xのグラフ");

struct OurChart {
    TChart chart;
    TFastLineSeries* red = new TFastLineSeries(&chart);
    TFastLineSeries* green = new TFastLineSeries(&chart);
    double nextX = 0;

    explicit OurChart(std::int64_t points) {
        chart.resize(ChartWidth, ChartHeight);
        chart.SetTitle(Title);
        chart.SetLegendVisible(false);
        red->SetSeriesColor(Qt::red);
        green->SetSeriesColor(Qt::green);
        bench::ForEachPoint(points, [&](double x, double y1, double y2) {
            red->AddXY(x, y1, "", core::SeriesColour);
            green->AddXY(x, y2, "", core::SeriesColour);
            nextX = x + 1;
        });
        chart.show();
    }
    void Change() {
        red->AddXY(nextX, 0.0, "", core::SeriesColour);
        green->AddXY(nextX, 0.0, "", core::SeriesColour);
        nextX += 1;
    }
    QPixmap Grab() { return chart.grab(); }
};

struct QtChart {
    QChartView view;
    QLineSeries* red = new QLineSeries;
    QLineSeries* green = new QLineSeries;
    double nextX = 0;

    explicit QtChart(std::int64_t points) {
        QList<QPointF> redPoints, greenPoints;
        bench::ForEachPoint(points, [&](double x, double y1, double y2) {
            redPoints.append(QPointF(x, y1));
            greenPoints.append(QPointF(x, y2));
            nextX = x + 1;
        });
        red->replace(redPoints);
        green->replace(greenPoints);
        red->setColor(Qt::red);
        green->setColor(Qt::green);
        QChart* chart = view.chart();
        chart->setTitle(Title);
        chart->legend()->hide();
        chart->addSeries(red);
        chart->addSeries(green);
        chart->createDefaultAxes();
        view.resize(ChartWidth, ChartHeight);
        view.show();
    }
    void Change() {
        red->append(nextX, 0.0);
        green->append(nextX, 0.0);
        nextX += 1;
    }
    QPixmap Grab() { return view.grab(); }
};

template <typename Chart>
void FullRepaint(benchmark::State& state) {
    Chart chart(state.range(0));
    chart.Grab();
    for (auto _ : state) {
        chart.Change();
        benchmark::DoNotOptimize(chart.Grab());
    }
    state.counters["points"] = static_cast<double>(state.range(0));
}

template <typename Chart>
void UnchangedRepaint(benchmark::State& state) {
    Chart chart(state.range(0));
    chart.Grab();
    for (auto _ : state) benchmark::DoNotOptimize(chart.Grab());
}

constexpr std::int64_t PointCounts[] = {100, 10'000, 100'000, 1'000'000};
constexpr std::int64_t Fewest = PointCounts[0];
constexpr std::int64_t Most = PointCounts[std::size(PointCounts) - 1];

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t points : PointCounts) benchmark->Arg(points);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

std::vector<bench::Pair> RepaintPairs() {
    std::vector<bench::Pair> pairs;
    for (const std::string repaint : {"FullRepaint", "UnchangedRepaint"})
        for (const std::int64_t points : PointCounts)
            pairs.push_back({(repaint == "FullRepaint" ? "full repaint, " : "unchanged repaint, ") +
                                 std::to_string(points) + " points per series",
                             bench::RealTimeName(repaint + "/TChart", points),
                             bench::RealTimeName(repaint + "/QtCharts", points),
                             repaint == "FullRepaint" && points == Most ? "<= 0.1, and ours < 16 ms" : ""});
    pairs.push_back({"unchanged repaint, TChart " + std::to_string(Most) + " / " + std::to_string(Fewest) + " points",
                     bench::RealTimeName("UnchangedRepaint/TChart", Most),
                     bench::RealTimeName("UnchangedRepaint/TChart", Fewest), "<= 2"});
    return pairs;
}

[[maybe_unused]] const bool added = bench::AddPairs(RepaintPairs());

}  // namespace

BENCHMARK(FullRepaint<OurChart>)->Name("FullRepaint/TChart")->Apply(Sizes);
BENCHMARK(FullRepaint<QtChart>)->Name("FullRepaint/QtCharts")->Apply(Sizes);
BENCHMARK(UnchangedRepaint<OurChart>)->Name("UnchangedRepaint/TChart")->Apply(Sizes);
BENCHMARK(UnchangedRepaint<QtChart>)->Name("UnchangedRepaint/QtCharts")->Apply(Sizes);
