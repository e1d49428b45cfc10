#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ui/chart/AxisScale.h"
#include "ui/chart/ChartColors.h"
#include "ui/chart/ChartLayout.h"
#include "ui/chart/ChartView.h"
#include "ui/chart/LineRaster.h"
#include "ui/chart/ReducedLine.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

using namespace chart;  // the helpers under test

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The chart as the main window sets it up: 417 x 377, two series, red and green.
struct ChartWithTwoSeries {
    TChart chart;
    TFastLineSeries* red;
    TFastLineSeries* green;

    ChartWithTwoSeries() : red(new TFastLineSeries(&chart)), green(new TFastLineSeries(&chart)) {
        chart.resize(417, 377);
        chart.SetTitle(QStringLiteral("y=x,y=2xのグラフ"));
        chart.SetLegendVisible(false);
        red->SetSeriesColor(Qt::red);
        green->SetSeriesColor(Qt::green);
    }
    QImage Grab() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Set ASL_SAVE_PICTURES to a folder to look at what the tests drew.
void SavePicture(const QImage& image, const std::string& name) {
    const QString folder = qEnvironmentVariable("ASL_SAVE_PICTURES");
    if (!folder.isEmpty())
        image.save(folder + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

bool IsColor(QRgb pixel, QColor color) { return pixel == color.rgb(); }

int CountPixels(const QImage& image, QColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += IsColor(image.pixel(x, y), color);
    return count;
}

// Whether `colour` is within one pixel of (x, y).
bool NearColor(const QImage& image, int x, int y, QColor color) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (image.valid(px, py) && IsColor(image.pixel(px, py), color)) return true;
        }
    return false;
}

TEST(ChartPicture, PlotShowsRedAndGreenLinesAcrossThePlotArea) {
    ChartWithTwoSeries chart;
    for (int i = 1; i <= 100; ++i) {
        chart.red->AddXY(i, i, "", core::NoPointColor);
        chart.green->AddXY(i, 2 * i, "", core::NoPointColor);
    }
    const QImage image = chart.Grab();
    SavePicture(image, "plot");

    // Both lines are straight: red from bottom left to half height, green
    // from bottom left to the top right. Sample along them.
    int redColumns = 0, greenColumns = 0;
    int redTop = image.height(), greenTop = image.height();
    for (int x = 0; x < image.width(); ++x) {
        bool redHere = false, greenHere = false;
        for (int y = 0; y < image.height(); ++y) {
            if (IsColor(image.pixel(x, y), Qt::red)) {
                redHere = true;
                redTop = std::min(redTop, y);
            }
            if (IsColor(image.pixel(x, y), Qt::green)) {
                greenHere = true;
                greenTop = std::min(greenTop, y);
            }
        }
        redColumns += redHere;
        greenColumns += greenHere;
    }
    EXPECT_GT(redColumns, 250);
    EXPECT_GT(greenColumns, 250);
    // y = 2x reaches the top of the plot, y = x only its middle.
    EXPECT_LT(greenTop + 100, redTop);
}

Polylines FullPolylines(const PointTree& points, const PixelMapping& mapping);

// What a press of 実行 adds: X = 1 ... 100, red Y = X, green Y = 2X.
void PressPlot(ChartWithTwoSeries& chart) {
    for (int i = 1; i <= 100; ++i) {
        chart.red->AddXY(i, i, "", core::NoPointColor);
        chart.green->AddXY(i, 2 * i, "", core::NoPointColor);
    }
}

// The chart's picture drawn another way: its backdrop (the chart's own,
// with both lines made invisible), then a line from every point to the next
// with QPainter, one segment at a time, mapped as the chart lays out its
// plot, each series in its colour. A point on the spot of the one before
// adds nothing to the line.
QImage EveryPointPainted(ChartWithTwoSeries& chart) {
    const QColor red = chart.red->SeriesColor(), green = chart.green->SeriesColor();
    chart.red->SetSeriesColor(Qt::transparent);
    chart.green->SetSeriesColor(Qt::transparent);
    QImage image = chart.Grab();
    chart.red->SetSeriesColor(red);
    chart.green->SetSeriesColor(green);
    PointTree::Bounds bounds = chart.red->Points().FiniteBounds();
    bounds.Include(chart.green->Points().FiniteBounds());
    const ChartLook look{
        chart.chart.Title(), chart.chart.font(), chart.chart.AxisFont(), {}, {}, colors::InkFor(chart.chart.palette())};
    const ChartLayout layout = LayOut(chart.chart.size(),
                                      look,
                                      AxisScale::Fit(bounds.any, bounds.minX, bounds.maxX),
                                      AxisScale::Fit(bounds.any, bounds.minY, bounds.maxY));
    QPainter painter(&image);
    painter.setClipRect(layout.plot.adjusted(0, 0, 2, 2));
    for (TFastLineSeries* series : {chart.red, chart.green}) {
        painter.setPen(QPen(series->SeriesColor(), colors::LineWidth));
        const Polylines lines = FullPolylines(series->Points(), layout.mapping);
        for (const QPolygonF& line : lines) {
            if (line.size() == 1) painter.drawPoint(line[0]);
            for (qsizetype i = 1; i < line.size(); ++i)
                if (line[i] != line[i - 1]) painter.drawLine(line[i - 1], line[i]);
        }
    }
    return image;
}

// Pressing 実行 again adds the same points again: the picture stays the one
// of every point drawn, the last pixel of each line included.
TEST(ChartPicture, EveryPlotPressDrawsEveryPoint) {
    ChartWithTwoSeries chart;
    for (int presses = 1; presses <= 3; ++presses) {
        PressPlot(chart);
        const QImage image = chart.Grab();
        SavePicture(image, "presses-" + std::to_string(presses));
        EXPECT_EQ(image, EveryPointPainted(chart)) << presses << " presses";
    }
}

TEST(ChartPicture, PointAddedWithSmallerXIsDrawnInXOrder) {
    // A zig-zag would cross the plot twice; in X order the line is a straight
    // diagonal, so no column holds red pixels far apart.
    ChartWithTwoSeries chart;
    for (const int x : {10, 0, 5, 2, 8}) chart.red->AddXY(x, x, "", core::NoPointColor);
    const QImage image = chart.Grab();
    for (int x = 0; x < image.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            if (IsColor(image.pixel(x, y), Qt::red)) {
                if (top < 0) top = y;
                bottom = y;
            }
        if (top >= 0) {
            EXPECT_LE(bottom - top, 3) << "column " << x;
        }
    }
}

TEST(ChartPicture, LegendOnlyWhenVisible) {
    ChartWithTwoSeries chart;
    for (int i = 1; i <= 100; ++i) chart.red->AddXY(i, i, "", core::NoPointColor);
    const QImage hidden = chart.Grab();
    chart.chart.SetLegendVisible(true);
    const QImage shown = chart.Grab();
    SavePicture(shown, "legend");
    // The legend is a white box at the right, and the plot makes room for it;
    // inside the panel's light edge.
    const QRect inside = hidden.rect().adjusted(1, 1, -1, -1);
    EXPECT_EQ(CountPixels(hidden.copy(inside), Qt::white), 0);
    EXPECT_GT(CountPixels(shown.copy(inside), Qt::white), 500);
    int rightmostRed = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (IsColor(shown.pixel(x, y), Qt::red)) rightmostRed = std::max(rightmostRed, x);
    EXPECT_LT(rightmostRed, shown.width() - 60);
}

TEST(ChartPicture, AnySizeDraws) {
    ChartWithTwoSeries chart;
    for (int i = 1; i <= 100; ++i) chart.red->AddXY(i, i, "", core::NoPointColor);
    for (const QSize size : {QSize(1, 1), QSize(20, 15), QSize(60, 40), QSize(2000, 100), QSize(100, 1500)}) {
        chart.chart.resize(size);
        const QImage image = chart.Grab();
        EXPECT_EQ(image.size(), size);
        // Below about 100 pixels a side the plot may not fit; then only the title shows.
        if (size.width() >= 100 && size.height() >= 100) {
            EXPECT_GT(CountPixels(image, Qt::red), 0) << size.width() << "x" << size.height();
        }
    }
}

struct ExtremeCase {
    const char* name;
    std::vector<std::pair<double, double>> points;
    bool lineVisible;  // whether any point can be placed at all
};

// The row's name, so that the test names stay the same from build to build.
void PrintTo(const ExtremeCase& c, std::ostream* out) { *out << c.name; }

class ExtremeValues : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(ExtremeValues, DrawWithAxesAndLine) {
    ChartWithTwoSeries chart;
    for (const auto& [x, y] : GetParam().points) chart.red->AddXY(x, y, "", core::NoPointColor);
    for (int i = 1; i <= 3; ++i) chart.green->AddXY(i, i, "", core::NoPointColor);
    chart.green->Clear();
    const QImage image = chart.Grab();
    SavePicture(image, GetParam().name);
    EXPECT_GT(CountPixels(image, Qt::black), 500) << "frame, ticks and labels";
    if (GetParam().lineVisible) {
        EXPECT_GT(CountPixels(image, Qt::red), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    ExtremeValues,
    ::testing::Values(
        ExtremeCase{"Largest", {{0, 1e308}, {1, -1e308}, {2, 1e308}}, true},
        ExtremeCase{"LargestX", {{-1e308, 0}, {1e308, 1}}, true},
        ExtremeCase{
            "DoubleMax", {{0, std::numeric_limits<double>::max()}, {1, std::numeric_limits<double>::lowest()}}, true},
        ExtremeCase{"Tiny", {{0, 1e-300}, {1, 2e-300}, {2, 1e-300}}, true},
        ExtremeCase{"Denormal", {{0, 1e-320}, {1e-320, 0}, {2e-320, 1e-320}}, true},
        ExtremeCase{"SinglePoint", {{5, 5}}, true},
        ExtremeCase{"SingleZero", {{0, 0}}, true},
        ExtremeCase{"AllEqual", {{3, 7}, {3, 7}, {3, 7}}, true},
        ExtremeCase{"AllEqualHuge", {{1e308, 1e308}, {1e308, 1e308}}, true},
        ExtremeCase{"AllEqualDenormal", {{1e-320, 1e-320}, {1e-320, 1e-320}}, true},
        ExtremeCase{"HugeAndTinyMixed", {{0, 1e-320}, {1, 1e308}, {2, -1e-300}}, true},
        ExtremeCase{"NearlyEqual", {{1, 1}, {2, 1 + 1e-15}, {3, 1}}, true},
        ExtremeCase{"NaNBetween", {{0, 0}, {1, NaN}, {2, 2}, {3, 3}}, true},
        ExtremeCase{"InfinitiesBetween", {{0, 0}, {1, Inf}, {2, -Inf}, {-Inf, 1}, {Inf, 2}, {3, 3}}, true},
        ExtremeCase{"OnlyNonFinite", {{NaN, NaN}, {Inf, 1}, {1, -Inf}}, false},
        ExtremeCase{"NoPoints", {}, false}),
    [](const ::testing::TestParamInfo<ExtremeCase>& param) { return std::string(param.param.name); });

// Draws polylines as the chart draws a series: one pixel wide, no smoothing.
QImage Render(const Polylines& lines, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 0));
    DrawPolylines(painter, lines);
    return image;
}

// Every point, in list order, as a plain polyline would draw it: the picture
// the reduced line must match.
Polylines FullPolylines(const PointTree& points, const PixelMapping& mapping) {
    Polylines lines;
    bool broken = true;
    for (std::size_t i = 0; i < points.Size(); ++i) {
        const PointTree::Point point = points.At(i);
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            broken = true;
            continue;
        }
        if (broken) lines.emplace_back();
        broken = false;
        lines.back().append(QPointF(mapping.x.ToPixel(point.x, mapping.plot.left(), mapping.plot.width()),
                                    mapping.y.ToPixel(point.y, mapping.plot.bottom(), -mapping.plot.height())));
    }
    return lines;
}

// Every dark pixel of `a` has a dark pixel of `b` within one pixel.
int PixelsWithoutNeighbour(const QImage& a, const QImage& b) {
    int missing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (IsColor(a.pixel(x, y), Qt::black) && !NearColor(b, x, y, Qt::black)) ++missing;
    return missing;
}

struct ReductionCase {
    const char* name;
    int points;
    double xSpread;    // 0: many points share each X
    bool interleaved;  // added out of order, so that they land between earlier ones
    int nanEvery;      // a NaN breaks the line every so many points; 0: never
};

// The row's name, so that the test names stay the same from build to build.
void PrintTo(const ReductionCase& c, std::ostream* out) { *out << c.name; }

class ReducedLine : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(ReducedLine, MatchesTheFullPolylineWithinOnePixel) {
    const ReductionCase& c = GetParam();
    std::mt19937 random(7);
    std::normal_distribution<double> step(0.0, 1.0);
    std::uniform_real_distribution<double> spike(0.0, 1.0);
    std::vector<PointTree::Point> wanted;
    double y = 0;
    for (int i = 0; i < c.points; ++i) {
        y += step(random);
        const double x = c.xSpread > 0 ? i * c.xSpread : static_cast<double>(i / 500);
        const double value = spike(random) < 0.001 ? y + 200 * step(random) : y;
        wanted.push_back({x, c.nanEvery > 0 && i % c.nanEvery == 0 ? NaN : value});
    }
    PointTree points;
    for (int pass = 0; pass < (c.interleaved ? 2 : 1); ++pass)
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (!c.interleaved || i % 2 == static_cast<std::size_t>(pass))
                points.Insert(wanted[i].x, wanted[i].y, "", core::NoPointColor);
    if (c.xSpread > 0) {
        ASSERT_EQ(points.At(wanted.size() / 2).y, wanted[wanted.size() / 2].y);
    }

    const PointTree::Bounds& b = points.FiniteBounds();
    const PixelMapping mapping{
        AxisScale::Fit(true, b.minX, b.maxX), AxisScale::Fit(true, b.minY, b.maxY), QRectF(30.5, 20.25, 350, 300)};
    const Polylines reduced = ReduceToPixelColumns(points, mapping);
    std::size_t reducedPoints = 0;
    for (const QPolygonF& line : reduced) reducedPoints += static_cast<std::size_t>(line.size());
    // At most four points per column, and a column more on each side of a break.
    const auto breaks = c.nanEvery > 0 ? static_cast<std::size_t>(c.points / c.nanEvery + 1) : 0u;
    EXPECT_LE(reducedPoints, 4u * (352u + 2u * breaks));

    const QImage full = Render(FullPolylines(points, mapping), QSize(420, 360));
    const QImage fast = Render(reduced, QSize(420, 360));
    SavePicture(fast, std::string("reduced-") + c.name);
    EXPECT_EQ(PixelsWithoutNeighbour(full, fast), 0);
    EXPECT_EQ(PixelsWithoutNeighbour(fast, full), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         ReducedLine,
                         ::testing::Values(ReductionCase{"FewPoints", 50, 1.0, false, 7},
                                           ReductionCase{"ManyPointsWithBreaks", 300000, 0.01, false, 997},
                                           ReductionCase{"ManyPerColumn", 1000000, 0.01, false, 0},
                                           ReductionCase{"ManyPerColumnInterleaved", 1000000, 0.01, true, 0},
                                           ReductionCase{"RepeatedX", 200000, 0.0, false, 0},
                                           ReductionCase{"RepeatedXInterleaved", 200000, 0.0, true, 0},
                                           ReductionCase{"RepeatedXWithBreaks", 200000, 0.0, true, 5003}),
                         [](const ::testing::TestParamInfo<ReductionCase>& param) {
                             return std::string(param.param.name);
                         });

// Where a pixel column holds more points than a leaf, a column edge falls
// among a leaf's points, and the extremes on either side of it come from
// summaries of parts of the leaf; where it holds more than a node over
// leaves, from the node's tables of its first and last leaves. Each pixel
// column of the reduced line must be exactly its first point, its lowest
// and highest (the earliest of equal ones, in the order they came) and its
// last, found here point by point. X is the point's number, so that no
// column edge falls on a point; Y has few values, so that equal ones are
// everywhere.
struct ColumnWidth {
    int width;      // of the plot, in pixels
    int perColumn;  // points
};

class ExactColumns : public ::testing::TestWithParam<ColumnWidth> {};

INSTANTIATE_TEST_SUITE_P(Widths,
                         ExactColumns,
                         ::testing::Values(ColumnWidth{350, 3001}, ColumnWidth{40, 20011}, ColumnWidth{12, 100003}),
                         [](const auto& row) { return std::to_string(row.param.perColumn) + "PointsPerColumn"; });

TEST_P(ExactColumns, EachColumnIsItsFirstExtremesAndLastPoint) {
    const int Width = GetParam().width, Count = Width * GetParam().perColumn;
    // Half a pixel in: the plot's first and last pixel columns hold half as many.
    const QRectF plot(30.5, 20.0, Width, 300);
    const int Columns = Width + 1;
    for (const bool trend : {true, false})
        for (const bool shuffled : {false, true}) {
            const std::string kind = std::string(trend ? "trend" : "noise") + (shuffled ? ", shuffled" : ", appended");
            std::mt19937 random(3);
            std::vector<double> ys(static_cast<std::size_t>(Count));
            double walk = 0;
            for (double& y : ys) {
                walk += std::uniform_int_distribution<int>(-2, 2)(random);
                y = trend ? walk : std::uniform_int_distribution<int>(0, 40)(random);
            }
            std::vector<int> order(static_cast<std::size_t>(Count));
            for (int i = 0; i < Count; ++i) order[static_cast<std::size_t>(i)] = i;
            if (shuffled) std::shuffle(order.begin(), order.end(), random);
            PointTree points;
            for (const int i : order) points.Insert(i, ys[static_cast<std::size_t>(i)], "", core::NoPointColor);
            const PointTree::Bounds& b = points.FiniteBounds();
            const PixelMapping mapping{*AxisScale::Between(0, Count), *AxisScale::Between(b.minY, b.maxY), plot};
            const auto pixel = [&](int i) {
                return QPointF(mapping.x.ToPixel(i, plot.left(), plot.width()),
                               mapping.y.ToPixel(ys[static_cast<std::size_t>(i)], plot.bottom(), -plot.height()));
            };
            const auto column = [&](double pixelX) { return static_cast<std::size_t>(std::floor(pixelX)) - 30; };

            // Of each column: its first, lowest, highest and last point.
            std::vector<std::array<int, 4>> kept(static_cast<std::size_t>(Columns), {-1, -1, -1, -1});
            for (int i = 0; i < Count; ++i) {
                auto& [first, lowest, highest, last] = kept[column(pixel(i).x())];
                const double y = ys[static_cast<std::size_t>(i)];
                if (first < 0) first = lowest = highest = i;
                if (y < ys[static_cast<std::size_t>(lowest)]) lowest = i;
                if (y > ys[static_cast<std::size_t>(highest)]) highest = i;
                last = i;
            }
            // What a line through them in list order draws: no vertex twice.
            std::vector<std::vector<QPointF>> wanted(static_cast<std::size_t>(Columns));
            for (std::size_t c = 0; c < wanted.size(); ++c) {
                auto [first, lowest, highest, last] = kept[c];
                if (first < 0) continue;
                for (const int i : {first, std::min(lowest, highest), std::max(lowest, highest), last})
                    if (wanted[c].empty() || wanted[c].back() != pixel(i)) wanted[c].push_back(pixel(i));
            }
            const chart::Polylines lines = chart::ReducedLine(points, mapping).Lines();
            ASSERT_EQ(lines.size(), 1u) << kind;
            std::vector<std::vector<QPointF>> drawn(static_cast<std::size_t>(Columns));
            for (const QPointF& vertex : lines.front()) {
                const std::size_t c = column(vertex.x());
                ASSERT_LT(c, drawn.size()) << vertex.x();
                drawn[c].push_back(vertex);
            }
            int wrong = 0;
            for (std::size_t c = 0; c < drawn.size(); ++c) {
                bool same = drawn[c].size() == wanted[c].size();
                for (std::size_t v = 0; same && v < drawn[c].size(); ++v)
                    same = std::fabs(drawn[c][v].x() - wanted[c][v].x()) < 1e-6 &&
                           std::fabs(drawn[c][v].y() - wanted[c][v].y()) < 1e-6;
                if (!same) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << kind;
        }
}

// A line whose every second value is missing is a row of dots, one piece of
// line per point; in a column with many of them the reduced line draws one
// stroke over the dots, so the cost and what is kept follow the columns.
TEST(ReducedLine, EverySecondValueMissingKeepsAPointsPerColumnBound) {
    std::mt19937 random(11);
    std::normal_distribution<double> step(0.0, 1.0);
    PointTree points;
    double y = 0;
    constexpr int Count = 1'000'000;
    for (int i = 0; i < Count; ++i) {
        y += step(random);
        points.Insert(i * 0.01, i % 2 ? NaN : y, "", core::NoPointColor);
    }
    const PointTree::Bounds& b = points.FiniteBounds();
    const PixelMapping mapping{
        AxisScale::Fit(true, b.minX, b.maxX), AxisScale::Fit(true, b.minY, b.maxY), QRectF(30.5, 20.25, 350, 300)};
    const std::size_t readBefore = points.ReadsSoFar().points;
    const Polylines reduced = ReduceToPixelColumns(points, mapping);
    std::size_t reducedPoints = 0;
    for (const QPolygonF& line : reduced) reducedPoints += static_cast<std::size_t>(line.size());
    // Two pieces of at most four points per column.
    EXPECT_LE(reducedPoints, 8u * 352u);
    EXPECT_LE(reduced.size(), 2u * 352u);
    // Bringing the summaries up to date reads every point once; drawing reads
    // only the blocks at column edges.
    EXPECT_LE(points.ReadsSoFar().points - readBefore, Count + 2u * 352u * PointTree::SubBlock);

    const QImage full = Render(FullPolylines(points, mapping), QSize(420, 360));
    const QImage fast = Render(reduced, QSize(420, 360));
    EXPECT_EQ(PixelsWithoutNeighbour(full, fast), 0) << "every dot is drawn";
}

// The chart draws its lines with its own raster: the pixels must be those a
// painter lights, to within one pixel, on plain and scaled screens, and
// nothing outside the clip.
struct RasterCase {
    const char* name;
    Polylines lines;
};

void PrintTo(const RasterCase& c, std::ostream* out) { *out << c.name; }

Polylines DenseColumns() {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> y(5.0, 145.0);
    std::uniform_real_distribution<double> within(0.0, 0.99);
    QPolygonF line;
    for (int column = 0; column < 200; ++column)
        for (int i = 0; i < 4; ++i) line.append(QPointF(column + within(random), y(random)));
    std::sort(line.begin(), line.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    return {line};
}

Polylines SparseSlopes() {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> y(0.0, 150.0);
    std::uniform_real_distribution<double> step(0.3, 12.0);
    Polylines lines(3);
    double x = 2.0;
    for (QPolygonF& line : lines)
        for (int i = 0; i < 12; ++i, x += step(random)) line.append(QPointF(x, y(random)));
    return lines;
}

const RasterCase RasterCases[] = {
    {"DenseColumns", DenseColumns()},
    {"SparseSlopes", SparseSlopes()},
    {"AxisAligned",
     {{{20, 30}, {120, 30}},
      {{40.5, 12.5}, {40.5, 140.5}},
      {{60.9, 20.1}, {60.9, 80.9}},
      {{30, 100.7}, {150.2, 100.7}}}},
    // Painters before Qt 6.8 light a dot's nearest pixel, not the one it lies
    // in: near the clip's right and bottom edges only dots that both put
    // inside are compared (DotLightsThePixelItLiesIn has the others).
    {"Dots", {{{50, 50}}, {{70.5, 20.5}}, {{90.4, 60.6}, {90.4, 60.6}}, {{11, 11}}, {{179.4, 129.4}}}},
    // Back and forth across the plot: no band may skip points of it.
    {"BackAndForth", {{{20, 20}, {150, 60}, {30, 100}, {160, 140}, {25.5, 70.5}}}},
    {"FarOutside",
     {{{-1e7, -1e7}, {1e7, 1e7}}, {{-1e7, 75}, {95, 75}, {95, 1e7}}, {{100, -1e7}, {110, 1e7}}, {{-5, 5}, {250, 200}}}},
};

class LineRasterMatchesPainter : public ::testing::TestWithParam<std::tuple<RasterCase, qreal>> {};

TEST_P(LineRasterMatchesPainter, WithinOnePixelAndInsideTheClip) {
    const auto& [c, ratio] = GetParam();
    const QRect clip(10, 10, 170, 120);
    const auto blank = [&] {
        QImage image(QSize(200, 150) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        return image;
    };
    QImage painted = blank();
    {
        QPainter painter(&painted);
        painter.setClipRect(clip);
        painter.setPen(QPen(Qt::black, colors::LineWidth));
        DrawPolylines(painter, c.lines);
    }
    QImage rastered = blank();
    ASSERT_TRUE(LineRaster::Suits(rastered, Qt::black, colors::LineWidth));
    LineRaster raster;
    raster.Begin(rastered, clip);
    raster.Add(c.lines, QColor(Qt::black).rgb(), colors::LineWidth);
    raster.End(rastered);
    SavePicture(rastered, std::string("raster-") + c.name + "-" + std::to_string(ratio));

    // Bands of columns, each on a thread of its own, draw the same picture.
    for (const std::size_t bands : std::initializer_list<std::size_t>{2, 3, 7, 40}) {
        QImage banded = blank();
        const QImage copy = banded;  // shares its pixels until written
        raster.Begin(banded, clip);
        raster.Add(c.lines, QColor(Qt::black).rgb(), colors::LineWidth);
        raster.End(banded, bands);
        EXPECT_EQ(banded, rastered) << bands << " bands";
        EXPECT_EQ(copy, blank()) << bands << " bands";
    }

    ASSERT_GT(CountPixels(painted, Qt::black), 0);
    EXPECT_EQ(PixelsWithoutNeighbour(painted, rastered), 0);
    EXPECT_EQ(PixelsWithoutNeighbour(rastered, painted), 0);
    const QRect deviceClip(clip.topLeft() * ratio, clip.size() * ratio);
    for (int y = 0; y < rastered.height(); ++y)
        for (int x = 0; x < rastered.width(); ++x)
            if (!deviceClip.contains(x, y)) {
                ASSERT_FALSE(IsColor(rastered.pixel(x, y), Qt::black)) << x << "," << y;
            }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         LineRasterMatchesPainter,
                         ::testing::Combine(::testing::ValuesIn(RasterCases), ::testing::Values(1.0, 2.0)),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) == 1.0 ? "" : "Scaled");
                         });

TEST(LineRaster, LaterLinesCoverEarlierOnesAndAPictureLeavesNoMarksForTheNext) {
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    LineRaster raster;
    raster.Begin(image, QRect(0, 0, 100, 100));
    raster.Add({{{10, 50}, {90, 50}}}, QColor(Qt::red).rgb(), 1.0);
    raster.Add({{{50, 10}, {50, 90}}}, QColor(Qt::green).rgb(), 1.0);
    raster.End(image);
    EXPECT_TRUE(IsColor(image.pixel(50, 50), Qt::green));
    EXPECT_TRUE(IsColor(image.pixel(20, 50), Qt::red));

    image.fill(Qt::white);
    raster.Begin(image, QRect(0, 0, 100, 100));
    raster.Add({{{10, 20}, {90, 20}}, {{10, 80}, {90, 80}}}, QColor(Qt::blue).rgb(), 1.0);
    raster.End(image);
    EXPECT_EQ(CountPixels(image, Qt::blue), 2 * 81);
    EXPECT_EQ(CountPixels(image, Qt::white), 100 * 100 - 2 * 81) << "nothing of the picture before";

    // Lines marked ahead for a picture that was never written (memory ran
    // out on the way) leave nothing either.
    raster.Begin(image, QRect(0, 0, 100, 100));
    raster.Add({{{10, 60}, {90, 60}}}, QColor(Qt::red).rgb(), 1.0);
    raster.Mark();
    image.fill(Qt::white);
    raster.Begin(image, QRect(0, 0, 100, 100));
    raster.Add({{{50, 10}, {50, 90}}}, QColor(Qt::blue).rgb(), 1.0);
    raster.End(image);
    EXPECT_EQ(CountPixels(image, Qt::blue), 81);
    EXPECT_EQ(CountPixels(image, Qt::white), 100 * 100 - 81) << "nothing of the lines marked ahead";
}

// Lines of several colours, dense and crossing one another in every
// column, draw in one picture as they do drawn one after another, each in a
// picture of its own: in every band, at both ratios, over 160 rows and
// 320 rows.
TEST(LineRaster, ManyLinesInOnePictureDrawAsEachInTurn) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> within(0.0, 0.99);
    const QRgb colors[] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(200, 0, 200), qRgb(0, 0, 0)};
    std::vector<Polylines> lines;
    for (std::size_t i = 0; i < std::size(colors); ++i) {
        // Short and long runs, and single cells between them.
        std::uniform_real_distribution<double> y(5.0 + 20.0 * static_cast<double>(i),
                                                 100.0 + 60.0 * static_cast<double>(i % 2));
        QPolygonF line;
        for (int column = 0; column < 170; ++column)
            for (int k = 0; k < 3; ++k) line.append(QPointF(10 + column + within(random), y(random)));
        std::sort(line.begin(), line.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        lines.push_back({line, {{QPointF(15.5 + 7.0 * static_cast<double>(i), 12.5)}}});
    }
    const QRect clip(10, 10, 170, 160);
    for (const qreal ratio : {1.0, 2.0}) {
        const auto blank = [&] {
            QImage image(QSize(200, 180) * ratio, QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            return image;
        };
        LineRaster raster;
        QImage inTurn = blank();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            raster.Begin(inTurn, clip);
            raster.Add(lines[i], colors[i], colors::LineWidth);
            raster.End(inTurn, 1);
        }
        for (const std::size_t bands : std::initializer_list<std::size_t>{1, 2, 3, 7}) {
            QImage together = blank();
            raster.Begin(together, clip);
            for (std::size_t i = 0; i < lines.size(); ++i) raster.Add(lines[i], colors[i], colors::LineWidth);
            raster.End(together, bands);
            EXPECT_EQ(together, inTurn) << bands << " bands, ratio " << ratio;
        }
        for (const QRgb color : colors) EXPECT_GT(CountPixels(inTurn, QColor(color)), 100);
    }
}

// A dot lights the one pixel it lies in, a pixel (c, r) covering
// [c, c + 1) x [r, r + 1), and nothing outside the clip.
TEST(LineRaster, DotLightsThePixelItLiesIn) {
    const struct {
        QPointF dot;
        QPoint pixel;  // (-1, -1): none
    } cases[] = {
        {{50, 50}, {50, 50}},
        {{70.5, 20.5}, {70, 20}},
        {{90.6, 60.4}, {90, 60}},
        {{179.6, 129.4}, {179, 129}},  // in the clip's last column
        {{179.9, 129.9}, {179, 129}},
        {{10, 10}, {10, 10}},
        {{9.6, 50}, {-1, -1}},  // left of the clip
        {{180, 50}, {-1, -1}},  // right of it
    };
    for (const auto& c : cases) {
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        LineRaster raster;
        raster.Begin(image, QRect(10, 10, 170, 120));
        raster.Add({{c.dot}}, QColor(Qt::black).rgb(), 1.0);
        raster.End(image);
        const bool lit = c.pixel != QPoint(-1, -1);
        EXPECT_EQ(CountPixels(image, Qt::black), lit ? 1 : 0) << c.dot.x() << "," << c.dot.y();
        if (lit) {
            EXPECT_TRUE(IsColor(image.pixel(c.pixel), Qt::black)) << c.dot.x() << "," << c.dot.y();
        }
    }
}

// A steep line lights, in every row it crosses, the one pixel under it at
// the row's centre (and the pixels of its ends), as a painter does: here
// worked out row by row, where the raster finds each column's run at once.
TEST(LineRaster, SteepLineLightsThePixelUnderItInEveryRow) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> anyX(1.0, 199.0);
    std::uniform_real_distribution<double> anyY(1.0, 149.0);
    for (int round = 0; round < 500; ++round) {
        double x0 = anyX(random), y0 = anyY(random), x1 = anyX(random), y1 = anyY(random);
        if (std::floor(x0) == std::floor(x1) || std::fabs(x1 - x0) >= std::fabs(y1 - y0)) continue;
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        LineRaster raster;
        raster.Begin(image, QRect(0, 0, 200, 150));
        raster.Add({{{x0, y0}, {x1, y1}}}, QColor(Qt::black).rgb(), 1.0);
        raster.End(image);

        QImage expected(200, 150, QImage::Format_RGB32);
        expected.fill(Qt::white);
        const auto light = [&](double x, double y) {
            expected.setPixel(
                static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), QColor(Qt::black).rgb());
        };
        light(x0, y0);
        light(x1, y1);
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        for (double row = std::floor(y0); row <= std::floor(y1); ++row) {
            const double at = std::clamp(row + 0.5, y0, y1);
            light(x0 + (at - y0) * (x1 - x0) / (y1 - y0), row);
        }
        ASSERT_EQ(image, expected) << "from " << x0 << "," << y0 << " to " << x1 << "," << y1;
    }
}

// What the raster cannot draw as a painter would is left to the painter:
// a translucent colour, or a pen other than one or two device pixels.
TEST(LineRaster, SuitsOnlyOpaquePensOfOneOrTwoPixelsOn32BitImages) {
    QImage plain(10, 10, QImage::Format_RGB32);
    QImage scaled = plain;
    scaled.setDevicePixelRatio(1.5);
    QImage doubled = plain;
    doubled.setDevicePixelRatio(2.0);
    QImage tripled = plain;
    tripled.setDevicePixelRatio(3.0);
    EXPECT_TRUE(LineRaster::Suits(plain, Qt::red, 1.0));
    EXPECT_TRUE(LineRaster::Suits(doubled, Qt::red, 1.0));
    EXPECT_FALSE(LineRaster::Suits(scaled, Qt::red, 1.0));
    EXPECT_FALSE(LineRaster::Suits(tripled, Qt::red, 1.0)) << "a wide pen cuts corners";
    EXPECT_FALSE(LineRaster::Suits(plain, Qt::red, 1.5));
    EXPECT_FALSE(LineRaster::Suits(plain, QColor(255, 0, 0, 128), 1.0));
    EXPECT_FALSE(LineRaster::Suits(QImage(10, 10, QImage::Format_Indexed8), Qt::red, 1.0));
}

TEST(ChartPicture, TranslucentLineIsDrawnBlended) {
    ChartWithTwoSeries chart;
    for (int i = 0; i < 100; ++i) {
        chart.red->AddXY(i, i, "", core::NoPointColor);
        chart.green->AddXY(i, 2 * i, "", core::NoPointColor);
    }
    chart.red->SetSeriesColor(QColor(255, 0, 0, 128));
    const QImage image = chart.Grab();
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            reddish += pixel.red() > pixel.green() + 60 && pixel.red() > pixel.blue() + 60 ? 1 : 0;
        }
    EXPECT_EQ(CountPixels(image, Qt::red), 0) << "blended with what lies behind";
    EXPECT_GT(reddish, 100);
    EXPECT_GT(CountPixels(image, Qt::green), 100);
}

// A series keeps its reduced columns and, after insertions under the same
// axes, reduces only the columns around them: the line must be the one a
// fresh reduction gives, point for point.
struct InsertionCase {
    const char* name;
    std::vector<std::vector<ChartPoint>> rounds;  // added after the line was kept, a line drawn after each
};

void PrintTo(const InsertionCase& c, std::ostream* out) { *out << c.name; }

class KeptColumns : public ::testing::TestWithParam<InsertionCase> {};

TEST_P(KeptColumns, GiveTheLineOfAFreshReduction) {
    // Without breaks the columns take each point in without reading the
    // list; with them the columns around the points are reduced anew.
    for (const bool withBreaks : {false, true}) {
        SCOPED_TRACE(withBreaks ? "with breaks" : "without breaks");
        // X from 0 to 100 over 350 columns: many points per column, a NaN every
        // 37 points, and from 60 to 80 only every 2nd unit, so columns between stay empty.
        TFastLineSeries series(nullptr);
        std::mt19937 random(5);
        std::normal_distribution<double> step(0.0, 1.0);
        double y = 0;
        for (int i = 0; i <= 20000; ++i) {
            const double x = i * 0.005;
            if (x > 60 && x < 80 && std::fmod(x, 2.0) != 0.0) continue;
            y += step(random);
            series.AddXY(x, withBreaks && i % 37 == 0 ? NaN : y, "", core::NoPointColor);
        }
        const PixelMapping mapping{
            AxisScale::Fit(true, 0, 100), AxisScale::Fit(true, -300, 300), QRectF(30.5, 20.25, 350, 300)};
        ASSERT_EQ(series.Line(mapping), ReduceToPixelColumns(series.Points(), mapping));
        for (const std::vector<ChartPoint>& round : GetParam().rounds) {
            for (const ChartPoint& point : round) series.AddXY(point.x, point.y, "", core::NoPointColor);
            const int reducedBefore = series.LinesReduced();
            EXPECT_EQ(series.Line(mapping), ReduceToPixelColumns(series.Points(), mapping));
            EXPECT_EQ(series.LinesReduced(), reducedBefore + 1);
        }
    }
}

std::vector<ChartPoint> PlotRun() {
    std::vector<ChartPoint> run;
    for (int x = 1; x <= 99; ++x) run.push_back({static_cast<double>(x), x % 2 ? 500.0 : -500.0});
    return run;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    KeptColumns,
    ::testing::Values(InsertionCase{"NewLowestInAColumn", {{{50.001, -400}}, {{50.002, 400}}}},
                      InsertionCase{"OnABreak", {{{37 * 0.005 * 100, 0}}, {{37 * 0.005 * 100, NaN}}}},
                      InsertionCase{"IntoEmptyColumns", {{{65, 100}, {66.9, -100}}, {{61.1, 0}}}},
                      // The break ends the column of X = 62 until a point comes before it.
                      InsertionCase{"BreakMovesToTheInsertedPoint", {{{63, NaN}}, {{62.5, 7}}}},
                      InsertionCase{"AtEitherEnd", {{{100, 1}}, {{100.5, 2}}, {{0, 3}}, {{-1, 4}}}},
                      InsertionCase{"BreaksBeforeAndAfter", {{{20, NaN}}, {{19.999, 5}, {20.0001, 6}}}},
                      InsertionCase{"AcrossEveryColumn", {PlotRun(), PlotRun()}},
                      // Equal values: the earliest of them is the lowest or the highest.
                      InsertionCase{"TiesWithTheLowestAndHighest",
                                    {{{40, -500}, {40, -500}}, {{39.999, -500}}, {{40.001, 500}, {39.9995, 500}}}},
                      InsertionCase{"SameXAsAColumnsFirstAndLast", {{{10, 0}}, {{10.5, 3}}, {{10, 1}}}},
                      InsertionCase{"XNotANumber", {{{NaN, 1}}, {{30, 1}}}},
                      InsertionCase{"Infinities", {{{30, Inf}}, {{-Inf, 1}, {Inf, 1}}, {{31, 1}}}}),
    [](const ::testing::TestParamInfo<InsertionCase>& param) { return std::string(param.param.name); });

// A scroll moves the view by whole pixels, and the kept columns follow it;
// a move by part of a pixel is left to a new reduction. Either way the
// line is a fresh reduction's.
TEST(KeptColumnsMoved, ByWholePixelsOnlyAreRemapped) {
    PointTree points;
    for (int i = 0; i < 100000; ++i) points.Insert(i, 100 * std::sin(i * 1e-3) + i % 7, "", core::NoPointColor);
    const QRectF plot(30.5, 20.25, 350, 300);
    const AxisScale y = AxisScale::Fit(true, -120, 120);
    const double perPixel = 10000.0 / plot.width();
    const auto at = [&](double pixels) {
        const auto x = AxisScale::Between(20000 + pixels * perPixel, 30000 + pixels * perPixel);
        return PixelMapping{x.value(), y, plot};
    };
    const struct {
        double pixels;
        bool remapped;
    } moves[] = {{10, true}, {-3, true}, {0, true}, {10.5, false}, {0.25, false}, {-7.75, false}};
    for (const auto& move : moves) {
        chart::ReducedLine kept(points, at(0));
        EXPECT_EQ(kept.Remap(points, at(move.pixels)), move.remapped) << move.pixels << " pixels";
        if (move.remapped) {
            EXPECT_EQ(kept.Lines(), ReduceToPixelColumns(points, at(move.pixels))) << move.pixels << " pixels";
        }
    }
}

// The kept picture and the kept lines are what saves the work: count it.
// A new picture that shares all but its lines with the last one draws its
// lines on a copy of the rest: after any change it must be the picture a
// fresh chart draws of the same points, pixel for pixel.
TEST(ChartPicture, AfterChangesIsThePictureOfAFreshChart) {
    ChartWithTwoSeries kept;
    std::vector<std::vector<ChartPoint>> added(2);
    const auto add = [&](int series, double x, double y) {
        (series == 0 ? kept.red : kept.green)->AddXY(x, y, "", core::NoPointColor);
        added[static_cast<std::size_t>(series)].push_back({x, y});
    };
    const auto fresh = [&] {
        ChartWithTwoSeries chart;
        chart.chart.SetTitle(kept.chart.Title());
        for (const ChartPoint& p : added[0]) chart.red->AddXY(p.x, p.y, "", core::NoPointColor);
        for (const ChartPoint& p : added[1]) chart.green->AddXY(p.x, p.y, "", core::NoPointColor);
        return chart.Grab();
    };
    // Dense lines, for the raster, and one of a few points, for the painter.
    for (int i = 0; i <= 20000; ++i) add(0, i, 100 * std::sin(i * 1e-3) + (i % 7));
    for (int i = 0; i <= 20000; i += 500) add(1, i, 50 - i % 3);
    EXPECT_EQ(kept.Grab(), fresh());
    EXPECT_EQ(kept.Grab(), fresh()) << "nothing changed";
    for (int i = 0; i < 50; ++i) add(0, 400 * i + 0.5, 90 - i);
    EXPECT_EQ(kept.Grab(), fresh()) << "points inside the axes";
    for (int i = 1; i <= 3; ++i) {
        add(0, 20000 + i, 0);
        add(1, 20000 + i, 0);
        EXPECT_EQ(kept.Grab(), fresh()) << "appended past the X axis, " << i;
    }
    kept.red->Clear();
    kept.green->Clear();
    added = {{}, {}};
    for (int i = 0; i <= 20003; i += 3) add(0, i, 100 * std::cos(i * 1e-3));
    add(1, 0, -100);
    add(1, 20003, 106);
    EXPECT_EQ(kept.Grab(), fresh()) << "other points on the same axes";
    EXPECT_EQ(kept.Grab(), fresh());
    kept.chart.SetTitle(QStringLiteral("別のグラフ"));
    EXPECT_EQ(kept.Grab(), fresh()) << "another title";
}

// The kept backdrop holds the labels and the grid of both axes: when one
// axis alone changes, with the plot where it was, they are drawn anew.
TEST(ChartPicture, AfterOneAxisAloneChangesIsThePictureOfAFreshChart) {
    for (const ChartPoint grown : {ChartPoint{150, 50}, ChartPoint{50, 150}}) {
        SCOPED_TRACE(grown.x > 100 ? "the X axis grows" : "the Y axis grows");
        ChartWithTwoSeries kept;
        ChartWithTwoSeries fresh;
        const auto add = [&](double x, double y) {
            kept.red->AddXY(x, y, "", core::NoPointColor);
            fresh.red->AddXY(x, y, "", core::NoPointColor);
        };
        for (int i = 0; i <= 100; ++i) add(i, i);
        kept.Grab();
        add(50.5, 20);
        kept.Grab();  // the second picture with this backdrop keeps it
        add(grown.x, grown.y);
        EXPECT_EQ(kept.Grab(), fresh.Grab());
    }
}

// The benchmarks measure what the kept line and the raster save by
// switching them off: the picture must stay what it is, without the kept
// line point for point, without the raster to within one pixel, and
// without the kept line a repaint must read the points again.
TEST(ChartPicture, WithoutTheKeptLineOrTheRasterIsTheSame) {
    ChartWithTwoSeries chart;
    for (int i = 0; i <= 20000; ++i) {
        chart.red->AddXY(i, 100 * std::sin(i * 1e-3) + (i % 7), "", core::NoPointColor);
        chart.green->AddXY(i, 50 * std::cos(i * 1e-3), "", core::NoPointColor);
    }
    const QImage shipped = chart.Grab();
    chart.red->SetLineKept(false);
    chart.green->SetLineKept(false);
    EXPECT_EQ(chart.Grab(), shipped);
    const std::size_t readBefore = chart.red->Points().ReadsSoFar().summaries;
    chart.red->AddXY(10000.5, 0, "", core::NoPointColor);
    const QImage unkept = chart.Grab();
    EXPECT_GT(chart.red->Points().ReadsSoFar().summaries, readBefore) << "reduced anew";
    chart.red->SetLineKept(true);
    chart.green->SetLineKept(true);
    EXPECT_EQ(chart.Grab(), unkept);

    chart.chart.SetRasterUsed(false);
    const QImage painted = chart.Grab();
    chart.chart.SetRasterUsed(true);
    for (const QColor color : {QColor(Qt::red), QColor(Qt::green)}) {
        int withoutNeighbour = 0, lit = 0;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x) {
                lit += IsColor(painted.pixel(x, y), color);
                withoutNeighbour += IsColor(painted.pixel(x, y), color) && !NearColor(unkept, x, y, color);
            }
        EXPECT_GT(lit, 500);
        EXPECT_EQ(withoutNeighbour, 0) << color.name().toStdString();
    }
}

// Lines read anew from many points go to the raster as they are read: on
// few cores, while the backdrop is still being drawn. The picture must be
// the one drawn later from the same lines kept, at every view.
TEST(ChartPicture, LinesReadAnewGiveThePictureOfTheSameLinesKept) {
    ChartWithTwoSeries chart;
    auto* few = new TFastLineSeries(&chart.chart);  // read on the way, not anew
    for (int i = 0; i <= 200000; ++i) {
        chart.red->AddXY(i, 100 * std::sin(i * 1e-3) + (i % 7), "", core::NoPointColor);
        chart.green->AddXY(i, 50 * std::cos(i * 3e-4) - (i % 5), "", core::NoPointColor);
    }
    for (int i = 0; i <= 200000; i += 20000) few->AddXY(i, i % 3 == 0 ? 120 : -60, "", core::NoPointColor);
    const std::optional<ChartView> views[] = {
        std::nullopt,
        ChartView{*AxisScale::Between(50000, 150000), *AxisScale::Between(-80, 80)},
        ChartView{*AxisScale::Between(-50000, 90000), *AxisScale::Between(-200, 40)},
        ChartView{*AxisScale::Between(10, 10.5), *AxisScale::Between(-200, 200)},  // between two points
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view ? view->x.Low() : -1.0);
        chart.chart.SetView(view);
        const auto before = chart.red->Points().ReadsSoFar().points;
        const QImage read = chart.Grab();
        const auto readAnew = chart.red->Points().ReadsSoFar().points - before;
        chart.chart.SetTitle(chart.chart.Title());  // the same picture drawn again
        const QImage kept = chart.Grab();
        EXPECT_EQ(chart.red->Points().ReadsSoFar().points - before, readAnew) << "drawn from the kept lines";
        EXPECT_EQ(read, kept);
        EXPECT_GT(CountPixels(read, Qt::red), 0);
        SavePicture(read, "read-anew-" + std::to_string(view ? view->x.Low() : -1.0));
    }
}

TEST(ChartPicture, RedrawsWhenPointsAxesOrSizeChangeAndOnlyThen) {
    ChartWithTwoSeries chart;
    for (int i = 0; i < 200000; ++i) {
        chart.red->AddXY(i, std::sin(i / 5000.0), "", core::NoPointColor);
        chart.green->AddXY(i, std::cos(i / 5000.0), "", core::NoPointColor);
    }
    struct Work {
        int frames, red, green;
        bool operator==(const Work&) const = default;
    };
    const auto work = [&] {
        return Work{chart.chart.FramesDrawn(), chart.red->LinesReduced(), chart.green->LinesReduced()};
    };
    const auto grabAndCount = [&] {
        const Work before = work();
        chart.Grab();
        const Work after = work();
        return Work{after.frames - before.frames, after.red - before.red, after.green - before.green};
    };
    const QImage first = chart.Grab();
    EXPECT_EQ(grabAndCount(), (Work{0, 0, 0})) << "nothing changed: the kept picture shows";
    EXPECT_EQ(chart.Grab(), first);

    chart.red->SetSeriesColor(Qt::blue);
    EXPECT_EQ(grabAndCount(), (Work{1, 0, 0})) << "a colour: drawn anew from the kept lines";
    chart.red->SetSeriesColor(Qt::red);
    EXPECT_EQ(grabAndCount(), (Work{1, 0, 0}));

    chart.red->AddXY(100000.5, 0.0, "", core::NoPointColor);
    EXPECT_EQ(grabAndCount(), (Work{1, 1, 0})) << "a point inside the axes: only its series";

    chart.red->AddXY(-1.0, -3.0, "", core::NoPointColor);
    const QImage afterFront = chart.Grab();
    EXPECT_EQ(grabAndCount(), (Work{0, 0, 0}));
    chart.green->AddXY(5.0, 0.5, "", core::NoPointColor);
    EXPECT_EQ(grabAndCount(), (Work{1, 0, 1}));
    chart.green->AddXY(300000.0, 5.0, "", core::NoPointColor);
    EXPECT_EQ(grabAndCount(), (Work{1, 1, 1})) << "new axes: both series";

    const QImage beforeResize = chart.Grab();
    chart.chart.resize(300, 200);
    EXPECT_EQ(grabAndCount(), (Work{1, 1, 1})) << "a new size: both series";
    EXPECT_GT(CountPixels(chart.Grab(), Qt::red), 100);
    chart.chart.resize(417, 377);
    EXPECT_EQ(chart.Grab(), beforeResize);

    chart.red->Clear();
    EXPECT_EQ(grabAndCount(), (Work{1, 1, 1})) << "the axes shrink to the green line";
    EXPECT_EQ(CountPixels(chart.Grab(), Qt::red), 0);
    EXPECT_NE(afterFront, first);
}

}  // namespace
