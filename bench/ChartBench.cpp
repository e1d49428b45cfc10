// The chart with many points: the repaint after one more point, an insertion
// in the middle, the memory held, and Qt Charts beside it, fed the same way.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPixmap>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchData.h"
#include "bench/Pairs.h"
#include "ui/chart/ChartView.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

constexpr int ChartWidth = 417;
constexpr int ChartHeight = 377;
const QString Title = QStringLiteral("y=x,y=2xのグラフ");

// The orders in which points arrive. PlotRuns is what pressing 実行 again
// and again adds (X = 1 ... 100, Y = X and 2X), so every point goes after the
// run of its equal X, in the middle of the list.
enum class Pattern { Appended, PlotRuns, Shuffled, RandomY };

const char* NameOf(Pattern pattern) {
    switch (pattern) {
    case Pattern::Appended:
        return "Appended";
    case Pattern::PlotRuns:
        return "PlotRuns";
    case Pattern::Shuffled:
        return "Shuffled";
    case Pattern::RandomY:
        return "RandomY";
    }
    return "";
}

// Calls add(x, y1, y2) `count` times, in the pattern's order.
template <typename Add>
void Generate(Pattern pattern, std::int64_t count, Add&& add) {
    bench::Wave wave;
    switch (pattern) {
    case Pattern::Appended:
        bench::ForEachPoint(count, add);
        break;
    case Pattern::PlotRuns:
        for (std::int64_t i = 0; i < count; ++i) {
            const double x = static_cast<double>(i % 100 + 1);
            add(x, x, 2 * x);
        }
        break;
    case Pattern::Shuffled: {
        std::vector<std::uint32_t> order(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        for (std::size_t i = order.size(); i > 1; --i) {
            const auto j = static_cast<std::size_t>((wave.Noise() + 0.5) * static_cast<double>(i));
            std::swap(order[i - 1], order[std::min(j, i - 1)]);
        }
        for (const std::uint32_t x : order) {
            const double y = wave.Y(x);
            add(static_cast<double>(x), y, 2 * y + 50);
        }
        break;
    }
    case Pattern::RandomY:
        for (std::int64_t i = 0; i < count; ++i) {
            const double y = 200 * wave.Noise();
            add(static_cast<double>(i), y, 2 * y + 50);
        }
        break;
    }
}

// Our chart as the main window shows it, with two series filled in a pattern.
struct OurChart {
    TChart chart;
    TFastLineSeries* red = new TFastLineSeries(&chart);
    TFastLineSeries* green = new TFastLineSeries(&chart);
    Pattern pattern;
    std::int64_t count;
    std::int64_t added = 0;  // by the benchmarks
    bench::Wave wave;

    // Drawn once while still empty, and shown only once filled, so that
    // what filling takes is the points' memory alone.
    explicit OurChart(Pattern p) : pattern(p), count(0) {
        chart.resize(ChartWidth, ChartHeight);
        chart.SetTitle(Title);
        chart.SetLegendVisible(false);
        red->SetSeriesColor(Qt::red);
        green->SetSeriesColor(Qt::green);
        chart.grab();
    }
    void Fill(std::int64_t points) {
        count = points;
        nextX = static_cast<double>(count);
        Generate(pattern, count, [&](double x, double y1, double y2) {
            red->AddXY(x, y1, "", core::NoPointColor);
            green->AddXY(x, y2, "", core::NoPointColor);
        });
    }
    // One more point in each series where the pattern puts the next one: at
    // the end when appending, else inside the X range.
    void AddOne() {
        double x = nextX;
        if (pattern == Pattern::PlotRuns) x = 50;
        if (pattern == Pattern::Shuffled) x = static_cast<double>(count) * (0.5 + wave.Noise() / 10) + 0.5;
        const double y = wave.Y(static_cast<std::int64_t>(x));
        red->AddXY(x, y, "", core::NoPointColor);
        green->AddXY(x, 2 * y + 50, "", core::NoPointColor);
        if (pattern == Pattern::Appended || pattern == Pattern::RandomY) ++nextX;
        ++added;
    }
    double nextX = 0;
    // An X in the middle tenth of the range.
    double MiddleX() {
        if (pattern == Pattern::PlotRuns) return 45 + 10 * (wave.Noise() + 0.5);
        return static_cast<double>(count) * (0.5 + wave.Noise() / 10) + 0.5;
    }
    QPixmap Grab() { return chart.grab(); }
};

// The chart of the size and pattern in use, built once for all benchmarks of
// that size and pattern (they run one after another), with the memory its
// points took: resident bytes gained while filling, per million points per
// series.
// A benchmark that adds more than a hundredth (or 10 points) starts again
// from a new chart, so that the size measured stays the size named.
struct Shared {
    std::unique_ptr<OurChart> chart;
    double megabytesPerMillion = 0;
    double heldPerPoint = 0;  // as the point store counts it

    OurChart& Get(Pattern pattern, std::int64_t count) {
        if (chart && chart->pattern == pattern && chart->count == count &&
            chart->added <= std::max<std::int64_t>(10, count / 100))
            return *chart;
        chart.reset();
        chart = std::make_unique<OurChart>(pattern);
        const double before = bench::ResidentBytes();
        chart->Fill(count);
        megabytesPerMillion = (bench::ResidentBytes() - before) / 1e6 / (2 * static_cast<double>(count) / 1e6);
        heldPerPoint = static_cast<double>(chart->red->Points().BytesHeld() + chart->green->Points().BytesHeld()) /
                       (2 * static_cast<double>(count));
        chart->chart.show();
        chart->Grab();
        return *chart;
    }
    void Drop() { chart.reset(); }
} shared;

// Gets the shared chart again (a new one when too much was added) without timing it.
OurChart& Again(benchmark::State& state, OurChart& chart, Pattern pattern) {
    if (chart.added <= std::max<std::int64_t>(10, chart.count / 100)) return chart;
    state.PauseTiming();
    OurChart& fresh = shared.Get(pattern, state.range(0));
    state.ResumeTiming();
    return fresh;
}

// What the chart keeps from one picture to the next to draw fast, each of
// which a repaint may go without: the series' reduced lines (reduced anew
// from all points every time) and the raster (every line drawn with
// QPainter).
struct Drawing {
    bool keptLine = true;
    bool raster = true;

    void Apply(OurChart& chart) const {
        chart.red->SetLineKept(keptLine);
        chart.green->SetLineKept(keptLine);
        chart.chart.SetRasterUsed(raster);
    }
};
constexpr Drawing AsShipped{};
constexpr Drawing NoKeptLine{false, true};
constexpr Drawing NoRaster{true, false};

void Repaint(benchmark::State& state, Pattern pattern, Drawing drawing) {
    OurChart* chart = &shared.Get(pattern, state.range(0));
    drawing.Apply(*chart);
    chart->Grab();
    for (auto _ : state) {
        OurChart* const before = chart;
        chart = &Again(state, *chart, pattern);
        if (chart != before) {
            state.PauseTiming();
            drawing.Apply(*chart);
            chart->Grab();
            state.ResumeTiming();
        }
        chart->AddOne();
        benchmark::DoNotOptimize(chart->Grab());
    }
    AsShipped.Apply(*chart);
    state.counters["MB/M"] = shared.megabytesPerMillion;
    state.counters["held B/point"] = shared.heldPerPoint;  // shown in the benchmark output, not in the table
}

// The same chart drawn again with no point added (its title set again):
// the frame and the kept lines are drawn, nothing is reduced.
void Redraw(benchmark::State& state, Pattern pattern) {
    OurChart& chart = shared.Get(pattern, state.range(0));
    for (auto _ : state) {
        chart.chart.SetTitle(Title);
        benchmark::DoNotOptimize(chart.Grab());
    }
}

void InsertInMiddle(benchmark::State& state, Pattern pattern) {
    OurChart* chart = &shared.Get(pattern, state.range(0));
    for (auto _ : state) {
        chart = &Again(state, *chart, pattern);
        const double x = chart->MiddleX();
        chart->red->AddXY(x, chart->wave.Y(static_cast<std::int64_t>(x)), "", core::NoPointColor);
        ++chart->added;
    }
}

// ---- Zoom and scroll ----

void SendMouse(TChart& chart, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent event(type, QPointF(at), chart.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
}

// The X range 10^-`exponent` of the data's wide around the fraction
// `centre` of it, and the data's whole Y range.
chart::ChartView ZoomedView(const OurChart& chart, int exponent, double centre) {
    chart::PointTree::Bounds bounds = chart.red->Points().FiniteBounds();
    bounds.Include(chart.green->Points().FiniteBounds());
    const double span = (bounds.maxX - bounds.minX) * std::pow(10.0, -exponent);
    const double middle = bounds.minX + (bounds.maxX - bounds.minX) * centre;
    return {*chart::AxisScale::Between(middle - span / 2, middle + span / 2),
            *chart::AxisScale::Between(bounds.minY, bounds.maxY)};
}

// A frame while the zoom rectangle is dragged: the pointer moves, the
// outline follows over the kept picture. Released where pressed, which
// leaves the axes as they were.
void ZoomDragFrame(benchmark::State& state, Pattern pattern) {
    OurChart& chart = shared.Get(pattern, state.range(0));
    const QPoint press(120, 80);
    SendMouse(chart.chart, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, press);
    int step = 0;
    for (auto _ : state) {
        const QPoint to = press + QPoint(40 + step % 100, 30 + step % 70);
        ++step;
        SendMouse(chart.chart, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        benchmark::DoNotOptimize(chart.Grab());
    }
    SendMouse(chart.chart, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, press);
    chart.Grab();
}

// The first frame after a zoom into 10^-exponent of the X range, each time
// at another place, so that nothing of the last frame's lines is kept.
void ZoomFirstFrame(benchmark::State& state, Pattern pattern, int exponent) {
    OurChart& chart = shared.Get(pattern, state.range(0));
    bench::Wave places;
    for (auto _ : state) {
        chart.chart.SetView(ZoomedView(chart, exponent, 0.5 + places.Noise() / 2));
        benchmark::DoNotOptimize(chart.Grab());
    }
    chart.chart.SetView(std::nullopt);
    chart.Grab();
}

// Each frame of a scroll with the right button, 10 pixels at a time, from a
// zoom into a thousandth of the X range; back and forth, so that it stays
// among the points.
void ScrollFrame(benchmark::State& state, Pattern pattern) {
    OurChart& chart = shared.Get(pattern, state.range(0));
    chart.chart.SetView(ZoomedView(chart, 3, 0.5));
    chart.Grab();
    const QPoint press(200, 150);
    SendMouse(chart.chart, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, press);
    int step = 0;
    for (auto _ : state) {
        const int leg = step / 20 % 2 == 0 ? step % 20 : 20 - step % 20;
        ++step;
        SendMouse(chart.chart, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, press - QPoint(10 * (leg + 1), 0));
        benchmark::DoNotOptimize(chart.Grab());
    }
    SendMouse(chart.chart, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, press);
    chart.chart.SetView(std::nullopt);
    chart.Grab();
}

// A series whose every second Y is missing (NaN) is a row of dots, one piece
// of line per point: the repaint after one more point appended, such a
// point every second time, both series so.
constexpr std::int64_t GappedCount = 1'000'000;

void RepaintEverySecondMissing(benchmark::State& state, Drawing drawing) {
    OurChart chart(Pattern::Appended);
    drawing.Apply(chart);
    std::int64_t next = 0;
    const auto add = [&] {
        const double y = next % 2 != 0 ? std::nan("") : chart.wave.Y(next);
        chart.red->AddXY(static_cast<double>(next), y, "", core::NoPointColor);
        chart.green->AddXY(static_cast<double>(next), 2 * y + 50, "", core::NoPointColor);
        ++next;
    };
    while (next < state.range(0)) add();
    chart.chart.show();
    chart.Grab();
    for (auto _ : state) {
        add();
        benchmark::DoNotOptimize(chart.Grab());
    }
}

// Qt Charts: two QLineSeries in a QChartView of the same size, given their
// points with one replace() each.
struct QtChart {
    QChartView view;
    QLineSeries* red = new QLineSeries;
    QLineSeries* green = new QLineSeries;
    double nextX = 0;

    QtChart(const QList<QPointF>& redPoints, const QList<QPointF>& greenPoints, double next) : nextX(next) {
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
    void AddOne() {
        red->append(nextX, 0.0);
        green->append(nextX, 0.0);
        nextX += 1;
    }
    QPixmap Grab() { return view.grab(); }
};

// As a user would feed it: every point.
void QtEveryPoint(benchmark::State& state) {
    QList<QPointF> redPoints, greenPoints;
    Generate(Pattern::Appended, state.range(0), [&](double x, double y1, double y2) {
        redPoints.append(QPointF(x, y1));
        greenPoints.append(QPointF(x, y2));
    });
    QtChart chart(redPoints, greenPoints, static_cast<double>(state.range(0)));
    chart.Grab();
    for (auto _ : state) {
        chart.AddOne();
        benchmark::DoNotOptimize(chart.Grab());
    }
}

// The points a reduction to pixel columns leaves: first, lowest, highest and
// last of each of the plot's columns (the plot is narrower than the chart).
class ColumnReduction {
public:
    ColumnReduction(double minX, double maxX) : minX_(minX), span_(maxX - minX) {}
    void Add(double x, double y) {
        const auto column = static_cast<std::int64_t>((x - minX_) / span_ * (ChartWidth - 1));
        if (points_.empty() || column != column_) {
            Flush();
            column_ = column;
            first_ = lowest_ = highest_ = last_ = QPointF(x, y);
            return;
        }
        if (y < lowest_.y()) lowest_ = QPointF(x, y);
        if (y > highest_.y()) highest_ = QPointF(x, y);
        last_ = QPointF(x, y);
    }
    QList<QPointF> Take() {
        Flush();
        return std::move(points_);
    }

private:
    void Flush() {
        if (!open_) {
            open_ = true;
            return;
        }
        const bool lowestFirst = lowest_.x() <= highest_.x();
        for (const QPointF& point : {first_, lowestFirst ? lowest_ : highest_, lowestFirst ? highest_ : lowest_, last_})
            if (points_.empty() || points_.back() != point) points_.append(point);
    }
    double minX_, span_;
    bool open_ = false;
    std::int64_t column_ = 0;
    QPointF first_, lowest_, highest_, last_;
    QList<QPointF> points_;
};

// Fed our reduced points: at most four per pixel column, worked out before
// the timing from the same points our chart holds.
void QtReducedPoints(benchmark::State& state) {
    const auto count = state.range(0);
    ColumnReduction redReduced(0, static_cast<double>(count - 1)), greenReduced(0, static_cast<double>(count - 1));
    Generate(Pattern::Appended, count, [&](double x, double y1, double y2) {
        redReduced.Add(x, y1);
        greenReduced.Add(x, y2);
    });
    QtChart chart(redReduced.Take(), greenReduced.Take(), static_cast<double>(count));
    chart.Grab();
    for (auto _ : state) {
        chart.AddOne();
        benchmark::DoNotOptimize(chart.Grab());
    }
}

// Qt Charts fed the reduced points of a zoomed view (Appended): the
// points inside the view's X range and one on each side, at most four per
// pixel column, worked out before the timing; its axes set to the view.
// Each frame moves the axes by a hundredth of the view and back, as our
// first frames each show another view.
void QtZoomedReducedPoints(benchmark::State& state, int exponent) {
    const auto count = state.range(0);
    const double span = static_cast<double>(count - 1) * std::pow(10.0, -exponent);
    const double low = static_cast<double>(count - 1) / 2 - span / 2, high = low + span;
    ColumnReduction redReduced(low, high), greenReduced(low, high);
    double minY = 0, maxY = 0;
    bool any = false;
    Generate(Pattern::Appended, count, [&](double x, double y1, double y2) {
        minY = any ? std::min({minY, y1, y2}) : std::min(y1, y2);
        maxY = any ? std::max({maxY, y1, y2}) : std::max(y1, y2);
        any = true;
        // One point either side of the view: the whole numbers next to its ends.
        if (x < std::floor(low) || x > std::ceil(high)) return;
        redReduced.Add(x, y1);
        greenReduced.Add(x, y2);
    });
    QtChart chart(redReduced.Take(), greenReduced.Take(), static_cast<double>(count));
    auto* xAxis = qobject_cast<QValueAxis*>(chart.view.chart()->axes(Qt::Horizontal).value(0));
    auto* yAxis = qobject_cast<QValueAxis*>(chart.view.chart()->axes(Qt::Vertical).value(0));
    if (xAxis == nullptr || yAxis == nullptr) {
        state.SkipWithError("no value axes");
        return;
    }
    yAxis->setRange(minY, maxY);
    xAxis->setRange(low, high);
    chart.Grab();
    int frame = 0;
    for (auto _ : state) {
        const double shift = (frame++ % 2) * span / 100;
        xAxis->setRange(low + shift, high + shift);
        benchmark::DoNotOptimize(chart.Grab());
    }
}

constexpr std::int64_t FillCount = 1'000'000;

// Page faults so far: a fill pays for fresh memory with them, and how many
// it takes depends on what the process freed before.
double MinorFaults() {
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

// One series of FillCount points added in shuffled X order, then drawn once.
void FillShuffledOurs(benchmark::State& state) {
    shared.Drop();
    std::vector<QPointF> points;
    Generate(Pattern::Shuffled, FillCount, [&](double x, double y, double) { points.emplace_back(x, y); });
    double faults = 0;
    for (auto _ : state) {
        const double faultsBefore = MinorFaults();
        auto chart = std::make_unique<TChart>();
        chart->resize(ChartWidth, ChartHeight);
        auto* series = new TFastLineSeries(chart.get());
        for (const QPointF& point : points) series->AddXY(point.x(), point.y(), "", core::NoPointColor);
        chart->show();
        benchmark::DoNotOptimize(chart->grab());
        faults += MinorFaults() - faultsBefore;
        state.PauseTiming();
        chart.reset();
        state.ResumeTiming();
    }
    state.counters["faults"] = faults;  // shown in the benchmark output, not in the table
}

// The same with Qt Charts, which keeps points in the order given: sort them
// by X (stable, as ours keeps equal X), replace() them into a QLineSeries,
// draw once.
void FillShuffledQt(benchmark::State& state) {
    QList<QPointF> shuffled;
    Generate(Pattern::Shuffled, FillCount, [&](double x, double y, double) { shuffled.append(QPointF(x, y)); });
    double faults = 0;
    for (auto _ : state) {
        const double faultsBefore = MinorFaults();
        QList<QPointF> points = shuffled;
        std::stable_sort(
            points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        auto view = std::make_unique<QChartView>();
        auto* series = new QLineSeries;
        series->replace(points);
        view->chart()->addSeries(series);
        view->chart()->legend()->hide();
        view->chart()->createDefaultAxes();
        view->resize(ChartWidth, ChartHeight);
        view->show();
        benchmark::DoNotOptimize(view->grab());
        faults += MinorFaults() - faultsBefore;
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["faults"] = faults;  // shown in the benchmark output, not in the table
}

constexpr std::int64_t Sizes[] = {100, 10'000, 300'000, 1'000'000, 10'000'000, 100'000'000};
constexpr std::int64_t Fewest = Sizes[0];
// Every pattern runs up to it: filling 10^8 points in shuffled order alone takes minutes.
constexpr std::int64_t Most = Sizes[std::size(Sizes) - 1];
constexpr std::int64_t QtEveryPointMost = 1'000'000;  // Qt Charts takes seconds per repaint beyond
constexpr std::int64_t QtReducedMost = 10'000'000;
// Zoom and scroll at these sizes, into these powers of ten of the X range.
constexpr std::int64_t ZoomSizes[] = {1'000'000, Most};
constexpr int ZoomExponents[] = {1, 3, 6};

void Timed(benchmark::internal::Benchmark* b, std::int64_t size, double minTime) {
    b->Arg(size)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(bench::Repetitions)->MinTime(minTime);
}

// A fixed number of insertions, so that the series grow by the same few
// points at every size.
void Inserts(benchmark::internal::Benchmark* b, std::int64_t size) {
    b->Arg(size)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(bench::Repetitions)->Iterations(5000);
}

// "1,000,000": built by appending (GCC 12 warns falsely on inserting).
std::string Points(std::int64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string WithoutWhat(const std::string& without) {
    return without == "NoKeptLine" ? "the kept line (reduced anew every time)"
                                   : "the raster (every line drawn with QPainter)";
}

// The repaints measured also without each of the chart's ways to draw fast.
const std::pair<std::string, Drawing> Withouts[] = {{"NoKeptLine", NoKeptLine}, {"NoRaster", NoRaster}};

bool Register() {
    bench::AtEnd([] { shared.Drop(); });
    constexpr Pattern Patterns[] = {Pattern::Appended, Pattern::PlotRuns, Pattern::Shuffled, Pattern::RandomY};
    std::vector<bench::Pair> pairs;
    for (const std::int64_t size : Sizes) {
        for (const Pattern pattern : Patterns) {
            const std::string name = NameOf(pattern);
            Timed(benchmark::RegisterBenchmark(("Repaint/" + name).c_str(), Repaint, pattern, AsShipped), size, 0.2);
            if (size == Most)
                for (const auto& [without, drawing] : Withouts)
                    Timed(benchmark::RegisterBenchmark(
                              ("Repaint/" + name + "/" + without).c_str(), Repaint, pattern, drawing),
                          size,
                          0.2);
            Inserts(benchmark::RegisterBenchmark(("Insert/" + name).c_str(), InsertInMiddle, pattern), size);
            if (size == Most || size == ZoomSizes[0])
                Timed(benchmark::RegisterBenchmark(("Redraw/" + name).c_str(), Redraw, pattern), size, 0.2);
            if (std::find(std::begin(ZoomSizes), std::end(ZoomSizes), size) == std::end(ZoomSizes)) continue;
            Timed(benchmark::RegisterBenchmark(("ZoomDrag/" + name).c_str(), ZoomDragFrame, pattern), size, 0.2);
            for (const int exponent : ZoomExponents)
                Timed(benchmark::RegisterBenchmark(
                          ("ZoomFirstFrame/" + name + "/1e-" + std::to_string(exponent)).c_str(),
                          [pattern, exponent](benchmark::State& state) { ZoomFirstFrame(state, pattern, exponent); }),
                      size,
                      0.2);
            Timed(benchmark::RegisterBenchmark(("Scroll/" + name).c_str(), ScrollFrame, pattern), size, 0.2);
        }
        if (std::find(std::begin(ZoomSizes), std::end(ZoomSizes), size) != std::end(ZoomSizes))
            for (const int exponent : ZoomExponents)
                Timed(benchmark::RegisterBenchmark(
                          ("QtCharts/ZoomedReducedPoints/1e-" + std::to_string(exponent)).c_str(),
                          [exponent](benchmark::State& state) { QtZoomedReducedPoints(state, exponent); }),
                      size,
                      0.2);
        if (size <= QtEveryPointMost)
            Timed(benchmark::RegisterBenchmark("QtCharts/EveryPoint", QtEveryPoint), size, 0.2);
        if (size <= QtReducedMost)
            Timed(benchmark::RegisterBenchmark("QtCharts/ReducedPoints", QtReducedPoints), size, 0.2);
    }
    Timed(benchmark::RegisterBenchmark("Repaint/EverySecondMissing", RepaintEverySecondMissing, AsShipped),
          GappedCount,
          0.2);
    for (const auto& [without, drawing] : Withouts)
        Timed(benchmark::RegisterBenchmark(
                  ("Repaint/EverySecondMissing/" + without).c_str(), RepaintEverySecondMissing, drawing),
              GappedCount,
              0.2);
    using Fill = void (*)(benchmark::State&);
    for (const auto& [name, fill] : {std::pair<const char*, Fill>{"Fill/Shuffled/TChart", FillShuffledOurs},
                                     std::pair<const char*, Fill>{"Fill/Shuffled/QtCharts", FillShuffledQt}})
        benchmark::RegisterBenchmark(name, fill)
            ->Arg(FillCount)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(bench::Repetitions)
            ->Iterations(1);

    const std::string first = bench::RealTimeName("Repaint/Appended", Fewest);
    for (const std::int64_t size : Sizes)
        if (size <= QtEveryPointMost)
            pairs.push_back(
                {"repaint after one point appended, " + Points(size) +
                     " points per series: ours / Qt Charts as a user would feed it (every point, replace())",
                 bench::RealTimeName("Repaint/Appended", size),
                 bench::RealTimeName("QtCharts/EveryPoint", size),
                 ""});
    for (const std::int64_t size : Sizes)
        if (size <= QtReducedMost)
            pairs.push_back({"repaint after one point appended, " + Points(size) +
                                 " points per series: ours / Qt Charts fed our reduced points (<= 4 per pixel column)",
                             bench::RealTimeName("Repaint/Appended", size),
                             bench::RealTimeName("QtCharts/ReducedPoints", size),
                             "< 1"});
    for (const Pattern pattern : Patterns) {
        const std::string name = NameOf(pattern);
        pairs.push_back({"repaint after one point added, " + name + ", " + Points(Most) +
                             " points per series / 100 appended points",
                         bench::RealTimeName("Repaint/" + name, Most),
                         first,
                         "<= 2"});
    }
    for (const Pattern pattern : Patterns)
        for (const auto& [without, drawing] : Withouts) {
            const std::string name = NameOf(pattern);
            pairs.push_back({"the same, " + name + ", without " + WithoutWhat(without) + " / 100 appended points",
                             bench::RealTimeName("Repaint/" + name + "/" + without, Most),
                             first,
                             ""});
        }
    pairs.push_back({"repaint after one point appended, " + Points(GappedCount) +
                         " points per series, every second Y missing (NaN): ours alone",
                     bench::RealTimeName("Repaint/EverySecondMissing", GappedCount),
                     "",
                     "< 16 ms"});
    for (const auto& [without, drawing] : Withouts)
        pairs.push_back({"the same without " + WithoutWhat(without) + ": ours alone",
                         bench::RealTimeName("Repaint/EverySecondMissing/" + without, GappedCount),
                         "",
                         ""});
    for (const Pattern pattern : Patterns) {
        const std::string name = NameOf(pattern);
        pairs.push_back({"the same, " + name + ", " + Points(Most) +
                             " points per series / that chart drawn again with no point added (drawing alone)",
                         bench::RealTimeName("Repaint/" + name, Most),
                         bench::RealTimeName("Redraw/" + name, Most),
                         ""});
    }
    for (const std::int64_t size : ZoomSizes)
        for (const Pattern pattern : Patterns) {
            const std::string name = NameOf(pattern);
            const std::string at = name + ", " + Points(size) + " points per series";
            pairs.push_back(
                {"a frame while the zoom rectangle is dragged, " + at + " / that chart drawn again with no point added",
                 bench::RealTimeName("ZoomDrag/" + name, size),
                 bench::RealTimeName("Redraw/" + name, size),
                 "<= 1.2"});
            for (const int exponent : ZoomExponents)
                pairs.push_back(
                    {"the first frame after a zoom into 10^-" + std::to_string(exponent) + " of the X range, " + at +
                         " / 100 appended points",
                     bench::RealTimeName("ZoomFirstFrame/" + name + "/1e-" + std::to_string(exponent), size),
                     first,
                     "<= 4"});
            pairs.push_back({"each frame of a scroll by 10 pixels at a zoom into 10^-3 of the X range, " + at +
                                 " / 100 appended points",
                             bench::RealTimeName("Scroll/" + name, size),
                             first,
                             "<= 4"});
        }
    for (const std::int64_t size : ZoomSizes)
        for (const int exponent : ZoomExponents)
            pairs.push_back({"the first frame after a zoom into 10^-" + std::to_string(exponent) +
                                 " of the X range, Appended, " + Points(size) +
                                 " points per series: ours / Qt Charts fed the reduced points of the view, its "
                                 "axes moved",
                             bench::RealTimeName("ZoomFirstFrame/Appended/1e-" + std::to_string(exponent), size),
                             bench::RealTimeName("QtCharts/ZoomedReducedPoints/1e-" + std::to_string(exponent), size),
                             "< 1"});
    for (const Pattern pattern : Patterns) {
        const std::string name = NameOf(pattern);
        pairs.push_back({"one insertion in the middle of X, " + name + ", " + Points(Most) + " / 10,000 points",
                         bench::RealTimeName("Insert/" + name, Most),
                         bench::RealTimeName("Insert/" + name, 10'000),
                         "<= 4"});
    }
    for (const Pattern pattern : Patterns)
        for (const std::int64_t size : {std::int64_t{1'000'000}, Most})
            pairs.push_back({"memory, " + std::string(NameOf(pattern)) + ", " + Points(size) +
                                 " points per series: resident MB gained per million points per series",
                             bench::RealTimeName("Repaint/" + std::string(NameOf(pattern)), size) + ":MB/M",
                             "",
                             "<= 17"});
    pairs.push_back({"fill 1,000,000 points in shuffled X order and draw: ours (AddXY each) / Qt Charts "
                     "(stable sort by X, replace(), draw)",
                     bench::RealTimeName("Fill/Shuffled/TChart", FillCount),
                     bench::RealTimeName("Fill/Shuffled/QtCharts", FillCount),
                     "<= 0.5"});
    return bench::AddPairs(pairs);
}

[[maybe_unused]] const bool registered = Register();

}  // namespace
