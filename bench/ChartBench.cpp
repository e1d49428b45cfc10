// Repainting the chart, ours and a plain Qt Charts line series, with the same
// points: after a change of the data, and with the data unchanged.
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <memory>

#include "BenchData.h"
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

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(FullRepaint<OurChart>)->Name("FullRepaint/TChart")->Apply(Sizes);
BENCHMARK(FullRepaint<QtChart>)->Name("FullRepaint/QtCharts")->Apply(Sizes);
BENCHMARK(UnchangedRepaint<OurChart>)->Name("UnchangedRepaint/TChart")->Apply(Sizes);
BENCHMARK(UnchangedRepaint<QtChart>)->Name("UnchangedRepaint/QtCharts")->Apply(Sizes);
