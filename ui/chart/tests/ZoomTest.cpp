#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ui/chart/ChartView.h"
#include "ui/chart/ReducedLine.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

using namespace chart;  // the helpers under test

namespace {

// As a point's Y it breaks the line: the points before and after it are not joined.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The chart as the main window sets it up, after 実行.
struct PlottedChart {
    // Declared before the series: members are initialised in the order of declaration, and both
    // series are given this chart's address.
    TChart chart;
    TFastLineSeries* red;
    TFastLineSeries* green;

    // The fixed size makes pixel positions repeatable, so that pictures of two charts can be
    // compared exactly. The points are in before the chart is first shown.
    PlottedChart() : red(new TFastLineSeries(&chart)), green(new TFastLineSeries(&chart)) {
        chart.resize(417, 377);
        chart.SetTitle(QStringLiteral("y=x,y=2xのグラフ"));
        chart.SetLegendVisible(false);
        red->SetSeriesColor(Qt::red);
        green->SetSeriesColor(Qt::darkGreen);
        Plot();
        chart.show();
    }
    // Adds to what is there and clears nothing: a second call leaves each of the 100 points of a
    // series in it twice. Red ends at (100, 100) and green at (100, 200), the limits the scroll
    // test relies on.
    void Plot() {
        for (int i = 1; i <= 100; ++i) {
            red->AddXY(i, i, "", core::NoPointColor);
            green->AddXY(i, 2 * i, "", core::NoPointColor);
        }
    }
    // One fixed pixel format, without alpha, lets grabs be compared with == and their pixels with
    // plain colours.
    QImage Grab() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Fractions count from the plot's top left corner, so fy grows downwards, against the Y
    // values. The result is cut to whole pixels: in a plot 350 wide from 30.5, fx = 0.1 gives 65.5
    // and so 65. The mapping is read at each call, as a new view may move the plot.
    QPoint PlotPoint(double fx, double fy) const {
        const QRectF plot = chart.Mapping().plot;
        return QPoint(static_cast<int>(plot.left() + fx * plot.width()),
                      static_cast<int>(plot.top() + fy * plot.height()));
    }
    // Both ends are worked out by the caller before the press, so they belong to the mapping from
    // before the drag. The stop halfway gives the chart a move that is not yet the final one.
    void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(&chart, button, {}, from);
        QTest::mouseMove(&chart, (from + to) / 2);
        QTest::mouseMove(&chart, to);
        QTest::mouseRelease(&chart, button, {}, to);
    }
};

// The value at a pixel, worked out from the axes' ends alone.
double ValueAt(const AxisScale& scale, double pixel, double start, double length) {
    // For Y, pass the plot's bottom as start and its negative height as length, so that values
    // grow upwards. With an axis from 0 to 200, bottom 320 and height 300, pixel 170 gives (170 -
    // 320) / -300 = 0.5 and so 100.
    return scale.Low() + (pixel - start) / length * (scale.High() - scale.Low());
}

// One left drag, made on a chart already zoomed once, and which of the three outcomes it must
// have.
struct ZoomDragCase {
    const char* name;
    QPoint moved;  // from the press to the release
    enum { Zooms, Undoes, Nothing } does;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside the struct; failures
// then show the case's name instead of its raw bytes.
void PrintTo(const ZoomDragCase& c, std::ostream* out) { *out << c.name; }

class ZoomDrags : public ::testing::TestWithParam<ZoomDragCase> {};

TEST_P(ZoomDrags, ZoomOnlyRightAndDownBySixteenPixelsUndoLeftOrUp) {
    const ZoomDragCase& c = GetParam();
    PlottedChart plotted;
    TChart& chart = plotted.chart;
    // Taken before any zoom, as the picture an undo has to bring back.
    const QImage automatic = plotted.Grab();
    // Zoomed once first, so that an undo shows.
    plotted.Drag(Qt::LeftButton, plotted.PlotPoint(0.1, 0.1), plotted.PlotPoint(0.9, 0.9));
    ASSERT_TRUE(chart.View());
    // View and mapping are copied before the drag under test: the drag may replace both, and the
    // expected values have to be worked out from the axes that were pressed on.
    const ChartView before = *chart.View();
    const PixelMapping mapping = chart.Mapping();
    const QPoint press = plotted.PlotPoint(0.3, 0.3);
    const QPoint release = press + c.moved;
    plotted.Drag(Qt::LeftButton, press, release);
    switch (c.does) {
    case ZoomDragCase::Zooms: {
        ASSERT_TRUE(chart.View());
        const QRectF& plot = mapping.plot;
        // The press is the top left corner of the rectangle and the release its bottom right. X
        // therefore runs from press to release, but Y from release to press, since the lower pixel
        // has the smaller value.
        EXPECT_NEAR(chart.View()->x.Low(), ValueAt(mapping.x, press.x(), plot.left(), plot.width()), 1e-9);
        EXPECT_NEAR(chart.View()->x.High(), ValueAt(mapping.x, release.x(), plot.left(), plot.width()), 1e-9);
        EXPECT_NEAR(chart.View()->y.Low(), ValueAt(mapping.y, release.y(), plot.bottom(), -plot.height()), 1e-9);
        EXPECT_NEAR(chart.View()->y.High(), ValueAt(mapping.y, press.y(), plot.bottom(), -plot.height()), 1e-9);
        break;
    }
    case ZoomDragCase::Undoes:
        EXPECT_FALSE(chart.View());
        EXPECT_EQ(plotted.Grab(), automatic) << "one undo returns to automatic axes, not one level back";
        break;
    case ZoomDragCase::Nothing:
        ASSERT_TRUE(chart.View());
        EXPECT_EQ(*chart.View(), before);
        break;
    }
}

// The cases sit on the limits. 16 by 16 just zooms, while 15 in one direction is too little even
// with 90 in the other. An undo has no such minimum, as (-3, -3) shows, and one negative direction
// is enough for it.
INSTANTIATE_TEST_SUITE_P(Cases,
                         ZoomDrags,
                         ::testing::Values(ZoomDragCase{"RightAndDown", {120, 90}, ZoomDragCase::Zooms},
                                           ZoomDragCase{"SixteenBothWays", {16, 16}, ZoomDragCase::Zooms},
                                           ZoomDragCase{"FifteenWide", {15, 90}, ZoomDragCase::Nothing},
                                           ZoomDragCase{"FifteenHigh", {90, 15}, ZoomDragCase::Nothing},
                                           ZoomDragCase{"NotMoved", {0, 0}, ZoomDragCase::Nothing},
                                           ZoomDragCase{"Left", {-40, 60}, ZoomDragCase::Undoes},
                                           ZoomDragCase{"Up", {60, -40}, ZoomDragCase::Undoes},
                                           ZoomDragCase{"LeftAndUp", {-3, -3}, ZoomDragCase::Undoes}),
                         [](const ::testing::TestParamInfo<ZoomDragCase>& param) {
                             // The name becomes part of the test's name, so it must be unique
                             // among the cases and made of letters and digits.
                             return std::string(param.param.name);
                         });

TEST(Zoom, InsideAZoomGoesDeeperAndPressOutsideThePlotDoesNothing) {
    PlottedChart plotted;
    TChart& chart = plotted.chart;
    // (2, 2) lies in the margin. The release is well inside the plot and far enough away to zoom,
    // so only the place of the press can prevent it.
    plotted.Drag(Qt::LeftButton, QPoint(2, 2), QPoint(200, 200));
    EXPECT_FALSE(chart.View()) << "pressed outside the plot";
    plotted.Drag(Qt::LeftButton, plotted.PlotPoint(0.2, 0.2), plotted.PlotPoint(0.6, 0.6));
    ASSERT_TRUE(chart.View());
    const ChartView first = *chart.View();
    plotted.Drag(Qt::LeftButton, plotted.PlotPoint(0.5, 0.5), plotted.PlotPoint(0.9, 0.9));
    ASSERT_TRUE(chart.View());
    const ChartView second = *chart.View();
    // The second drag spans 0.5 to 0.9 of the first view, about 0.4 of its width and height. Less
    // than half therefore shows that it was measured in the zoomed axes.
    EXPECT_GT(second.x.Low(), first.x.Low());
    EXPECT_LT(second.x.High() - second.x.Low(), (first.x.High() - first.x.Low()) / 2);
    EXPECT_LT(second.y.High() - second.y.Low(), (first.y.High() - first.y.Low()) / 2);
}

// While the rectangle is dragged, the kept picture shows under its outline:
// nothing is drawn anew and no line is reduced again.
TEST(Zoom, OutlineFollowsThePointerOverTheKeptPicture) {
    PlottedChart plotted;
    TChart& chart = plotted.chart;
    const QImage before = plotted.Grab();
    // Read after the grab above, so that its own drawing is not counted.
    const int frames = chart.FramesDrawn();
    const int reduced = plotted.red->LinesReduced();
    const QPoint press = plotted.PlotPoint(0.2, 0.2);
    QTest::mousePress(&chart, Qt::LeftButton, {}, press);
    // The third stop is left of the second but lower: the rectangle gets narrower while it gets
    // taller, so an outline must also be able to shrink.
    for (const QPoint to : {press + QPoint(50, 40), press + QPoint(120, 100), press + QPoint(80, 150)}) {
        QTest::mouseMove(&chart, to);
        const QImage during = plotted.Grab();
        // The outline's corners, in the axis colour, over an unchanged rest.
        for (const QPoint corner : {press, to, QPoint(press.x(), to.y()), QPoint(to.x(), press.y())})
            EXPECT_EQ(QColor(during.pixel(corner)), QColor(Qt::black)) << corner.x() << "," << corner.y();
        // The rectangle lies right of the press, so the strip left of it must be untouched. The
        // strip ends one column short of the outline's neighbour, at press.x() - 2.
        EXPECT_EQ(during.copy(0, 0, press.x() - 1, chart.height()), before.copy(0, 0, press.x() - 1, chart.height()));
    }
    EXPECT_EQ(chart.FramesDrawn(), frames);
    EXPECT_EQ(plotted.red->LinesReduced(), reduced);
    // 80 by 150 pixels is enough for a zoom, so the release must set a view, although nothing was
    // drawn anew during the drag.
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, press + QPoint(80, 150));
    EXPECT_TRUE(chart.View());
}

// Scrolling with the right button keeps the value pressed on under the
// pointer, also past the data, where the chart shows no line.
TEST(Scroll, ValueUnderThePointerStaysUnderIt) {
    PlottedChart plotted;
    TChart& chart = plotted.chart;
    // The view is not reset between the moves: each scroll starts where the last one ended.
    for (const QPoint moved : {QPoint(37, -21), QPoint(-80, 60), QPoint(300, 0), QPoint(0, -250)}) {
        const PixelMapping before = chart.Mapping();
        const QPoint press = plotted.PlotPoint(0.5, 0.5);
        // The value is taken from the mapping before the drag and placed with the one after it, so
        // the check also holds if the plot itself has moved. The tolerance is a hundredth of a
        // pixel.
        const double x = before.x.FromPixel(press.x(), before.plot.left(), before.plot.width());
        const double y = before.y.FromPixel(press.y(), before.plot.bottom(), -before.plot.height());
        plotted.Drag(Qt::RightButton, press, press + moved);
        ASSERT_TRUE(chart.View());
        const PixelMapping after = chart.Mapping();
        EXPECT_NEAR(after.x.ToPixel(x, after.plot.left(), after.plot.width()), press.x() + moved.x(), 0.01);
        EXPECT_NEAR(after.y.ToPixel(y, after.plot.bottom(), -after.plot.height()), press.y() + moved.y(), 0.01);
    }
    // Far past the data both ways: the view stays where it was scrolled to.
    for (int i = 0; i < 4; ++i) plotted.Drag(Qt::RightButton, plotted.PlotPoint(0.9, 0.1), plotted.PlotPoint(0.1, 0.9));
    // Each of the four drags goes 0.8 of the plot to the left and down, which raises both lower
    // ends by 0.8 of their range, 3.2 ranges in all. That outweighs the earlier moves and puts the
    // view past the last X of 100 and the last Y of 200.
    ASSERT_TRUE(chart.View());
    EXPECT_GT(chart.View()->x.Low(), 100);
    EXPECT_GT(chart.View()->y.Low(), 200);
}

// 実行 and クリア add and clear points but leave a zoomed view as it is; the
// undo drag brings back the automatic axes.
TEST(Zoom, ViewStaysThroughPlotAndClearUntilUndone) {
    PlottedChart plotted;
    TChart& chart = plotted.chart;
    const QImage automatic = plotted.Grab();
    plotted.Drag(Qt::LeftButton, plotted.PlotPoint(0.25, 0.25), plotted.PlotPoint(0.75, 0.75));
    ASSERT_TRUE(chart.View());
    const ChartView zoomed = *chart.View();
    const QImage picture = plotted.Grab();
    plotted.red->Clear();
    plotted.green->Clear();
    EXPECT_EQ(chart.View(), zoomed);
    const QImage cleared = plotted.Grab();
    EXPECT_NE(cleared, picture);
    // Far outside the other points: it would stretch automatic axes, but must not touch a view
    // that was set by hand.
    plotted.red->AddXY(1000, 1000, "", core::NoPointColor);
    plotted.Plot();
    // Removes the far point again, together with red's plotted ones. Green is not cleared here, so
    // after the next Plot it holds each point twice; equal points lie on the same line, so the
    // picture must still match.
    plotted.red->Clear();
    plotted.Plot();
    EXPECT_EQ(chart.View(), zoomed);
    EXPECT_EQ(plotted.Grab(), picture) << "the same points at the same view";
    // To the left and down: the leftward part alone makes this an undo.
    plotted.Drag(Qt::LeftButton, plotted.PlotPoint(0.5, 0.5), plotted.PlotPoint(0.4, 0.6));
    EXPECT_FALSE(chart.View());
    EXPECT_EQ(plotted.Grab(), automatic);
}

// A chart whose view moved step by step (the kept columns follow it) draws
// what a fresh chart set to the same view draws.
TEST(Scroll, KeptLinesGiveThePictureOfAFreshChartAtEachStep) {
    // nanEvery = 0 means no breaks, and it is tested first so that the remainder is never taken by
    // zero. With 101, points 0, 101, 202 and so on have no Y. The i % 7 makes the line jagged, so
    // that the extremes of a pixel column need not lie at its ends.
    const auto fill = [](TFastLineSeries& series, int count, double nanEvery) {
        for (int i = 0; i < count; ++i)
            series.AddXY(i * 0.5,
                         nanEvery > 0 && i % static_cast<int>(nanEvery) == 0 ? NaN : 100 * std::sin(i * 1e-3) + i % 7,
                         "",
                         core::NoPointColor);
    };
    PlottedChart kept;
    kept.red->Clear();
    kept.green->Clear();
    fill(*kept.red, 100000, 0);
    fill(*kept.green, 20000, 101);
    kept.Drag(Qt::LeftButton, kept.PlotPoint(0.3, 0.1), kept.PlotPoint(0.5, 0.9));
    for (int step = 0; step < 6; ++step) {
        // The X moves are 10, 3, -4, -11, -18 and -25 pixels, so columns come in on both sides,
        // while Y moves by 0 to 5 pixels.
        kept.Drag(Qt::RightButton, kept.PlotPoint(0.5, 0.5), kept.PlotPoint(0.5, 0.5) + QPoint(10 - 7 * step, step));
        ASSERT_TRUE(kept.chart.View());
        // Built anew at each step, so that it has no columns kept from an earlier step's view.
        PlottedChart fresh;
        fresh.red->Clear();
        fresh.green->Clear();
        fill(*fresh.red, 100000, 0);
        fill(*fresh.green, 20000, 101);
        fresh.chart.SetView(kept.chart.View());
        EXPECT_EQ(kept.Grab(), fresh.Grab()) << "step " << step;
    }
}

// ---- What the chart draws at a view, against every point drawn at it ----

// The part of the segment from a to b within the box, found edge by edge
// (Cohen and Sutherland), in long double; false when none is.
bool ClipToBox(long double& ax, long double& ay, long double& bx, long double& by, long double lo, long double hi) {
    // One bit for each side of the box the point is beyond, 0 when it is inside. Two bits are set
    // beyond a corner.
    const auto code = [&](long double x, long double y) {
        return (x < lo ? 1 : 0) | (x > hi ? 2 : 0) | (y < lo ? 4 : 0) | (y > hi ? 8 : 0);
    };
    // Each round moves one outside end to an edge. From (0, 0) to (10000, 20000) with edges at
    // 5000, the far end first becomes (5000, 10000), then (2500, 5000), and the segment is
    // accepted. The limit on rounds ends the loop even if rounding leaves an end outside.
    for (int round = 0; round < 8; ++round) {
        const int ca = code(ax, ay), cb = code(bx, by);
        if ((ca | cb) == 0) return true;
        // A shared bit means that both ends are beyond the same side, so no part of the segment
        // can be in the box.
        if ((ca & cb) != 0) return false;
        const int out = ca != 0 ? ca : cb;
        long double x = 0, y = 0;
        // The divisor is not zero here: this end is beyond the edge and the other is not, or the
        // shared bit would have returned above. The same holds for the other three edges.
        if (out & 1) {
            y = ay + (by - ay) * (lo - ax) / (bx - ax);
            x = lo;
        } else if (out & 2) {
            y = ay + (by - ay) * (hi - ax) / (bx - ax);
            x = hi;
        } else if (out & 4) {
            x = ax + (bx - ax) * (lo - ay) / (by - ay);
            y = lo;
        } else {
            x = ax + (bx - ax) * (hi - ay) / (by - ay);
            y = hi;
        }
        if (out == ca) {
            ax = x;
            ay = y;
        } else {
            bx = x;
            by = y;
        }
    }
    return false;
}

// How the segments between points are drawn; the painter's pixels lie up
// to about a pixel off the line either way. Joined, in polylines, as the
// chart draws its lines: caps only at their ends, but past a point too
// close to draw, a polyline goes on from the one before it. Each on its
// own, every segment gets caps half a pixel long at both ends. The line
// must reach the pixels both ways draw, and draw none that is not near a
// segment drawn on its own.
enum class Segments { Joined, EachOnItsOwn };

// Every point in list order, mapped in long double, each segment cut to a
// box well around the picture and drawn with a painter within the plot; a
// lone point as a dot.
QImage EveryPointAt(
    const std::vector<ChartPoint>& points, const ChartView& view, const QRectF& plot, QSize size, Segments segments) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(plot.adjusted(0, 0, 2, 2));  // as the chart clips its lines
    painter.setPen(QPen(Qt::black, 0));
    const auto map = [&](const ChartPoint& p) {
        const long double x = plot.left() + (static_cast<long double>(p.x) - view.x.Low()) /
                                                (static_cast<long double>(view.x.High()) - view.x.Low()) * plot.width();
        const long double y = plot.bottom() - (static_cast<long double>(p.y) - view.y.Low()) /
                                                  (static_cast<long double>(view.y.High()) - view.y.Low()) *
                                                  plot.height();
        return std::pair{x, y};
    };
    QPolygonF stroke;
    const auto drawStroke = [&] {
        if (stroke.size() == 1)
            painter.drawPoint(stroke.front());
        else if (stroke.size() > 1)
            painter.drawPolyline(stroke);
        stroke.clear();
    };
    bool broken = true;
    std::pair<long double, long double> last{};
    bool lastDrawn = false;
    for (const ChartPoint& p : points) {
        if (!ChartPoint::Placeable(p)) {
            drawStroke();
            if (!broken && !lastDrawn) {
                const auto [x, y] = last;
                if (x > -10 && x < 10000 && y > -10 && y < 10000) painter.drawPoint(QPointF(double(x), double(y)));
            }
            broken = true;
            continue;
        }
        const auto here = map(p);
        if (!broken) {
            auto [ax, ay] = last;
            auto [bx, by] = here;
            if ((ax != bx || ay != by) && ClipToBox(ax, ay, bx, by, -5000, 5000)) {
                const QPointF from{double(ax), double(ay)}, to{double(bx), double(by)};
                if (stroke.isEmpty() || stroke.back() != from || segments == Segments::EachOnItsOwn) {
                    drawStroke();
                    stroke.append(from);
                }
                if (stroke.back() != to) stroke.append(to);
                lastDrawn = true;
            }
        } else {
            lastDrawn = false;
        }
        broken = false;
        last = here;
    }
    drawStroke();
    if (!broken && !lastDrawn) {
        const auto [x, y] = last;
        if (x > -10 && x < 10000 && y > -10 && y < 10000) painter.drawPoint(QPointF(double(x), double(y)));
    }
    return image;
}

Polylines ReducedLines(const std::vector<ChartPoint>& wanted,
                       const ChartView& view,
                       const QRectF& plot,
                       std::size_t parts = 1) {
    PointTree points;
    for (const ChartPoint& p : wanted) points.Insert(p.x, p.y, "", core::NoPointColor);
    return ReducedLine(points, PixelMapping{view.x, view.y, plot}, ReducedLine::Parts{parts}).Lines();
}

QImage Drawn(const Polylines& lines, QSize size, const QRectF& plot) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(plot.adjusted(0, 0, 2, 2));
    painter.setPen(QPen(Qt::black, 0));
    DrawPolylines(painter, lines);
    return image;
}

// Whether the lines' X never falls, from one line to the next too.
bool XNeverFalls(const Polylines& lines) {
    double last = -std::numeric_limits<double>::infinity();
    for (const QPolygonF& line : lines)
        for (const QPointF& point : line) {
            if (point.x() < last) return false;
            last = point.x();
        }
    return true;
}

// Lines are cut where they leave the square of 10^7 pixels around the plot
// (to within the rounding of the cut), so that a painter is never given a
// pixel far out.
bool WithinTenMillionPixels(const Polylines& lines) {
    constexpr double Limit = 1e7 + 1;
    for (const QPolygonF& line : lines)
        for (const QPointF& point : line)
            if (!(std::fabs(point.x()) <= Limit && std::fabs(point.y()) <= Limit)) return false;
    return true;
}

// The bounds are tested first because the neighbour search steps one pixel past the picture's
// edges.
bool Dark(const QImage& image, int x, int y) {
    return image.valid(x, y) && image.pixel(x, y) == QColor(Qt::black).rgb();
}

// Dark pixels of `a` without a dark pixel of `b` within one pixel.
int WithoutNeighbour(const QImage& a, const QImage& b) {
    int missing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!Dark(a, x, y)) continue;
            // Looks at the pixel itself and the eight around it, stopping at the first dark one. A
            // horizontal line shifted by one row counts 0; shifted by two rows, all of its pixels
            // count.
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = Dark(b, x + dx, y + dy);
            missing += !near;
        }
    return missing;
}

// The pixels dark in both.
QImage Both(const QImage& a, const QImage& b) {
    QImage both(a.size(), QImage::Format_RGB32);
    both.fill(Qt::white);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (Dark(a, x, y) && Dark(b, x, y)) both.setPixel(x, y, QColor(Qt::black).rgb());
    return both;
}

int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += Dark(image, x, y);
    return dark;
}

// Points must be listed by ascending X: EveryPointAt joins them as given, while the tree keeps
// them ordered by X.
struct ViewCase {
    const char* name;
    std::vector<ChartPoint> points;
    double xLow, xHigh, yLow, yHigh;
    bool drawsSomething;
};

std::vector<ChartPoint> RandomWalk(int count, double x0, double dx, int nanEvery) {
    std::mt19937 random(5);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<ChartPoint> points;
    double y = 0;
    for (int i = 0; i < count; ++i) {
        // The walk goes on through points without a Y, so the line resumes at a different height
        // after a break. With nanEvery = 7 the breaks are at points 3, 10, 17 and so on; with 0
        // there are none.
        y += step(random);
        points.push_back({x0 + i * dx, nanEvery > 0 && i % nanEvery == 3 ? NaN : y});
    }
    return points;
}

// A million points from 0 to 10^8, and around X = 5 * 10^7 a run of them
// 2 * 10^-6 apart, for a view 10^-12 of the range wide.
std::vector<ChartPoint> DenseNearFiftyMillion() {
    std::vector<ChartPoint> points = RandomWalk(1'000'000, 0, 100, 0);
    // The run reaches about 2e-4 to each side of 5e7. A view 5e-5 to each side shows points 75 to
    // 125 of it, roughly. Doubles at this size are about 7.5e-9 apart, so a pixel of 1e-4 / 350 =
    // 2.9e-7 still spans some 38 of them.
    for (int i = 0; i < 200; ++i) points.push_back({5e7 + i * 2e-6 - 2e-4, std::sin(i * 0.3) * 3});
    // The run was added at the end but belongs in the middle. A stable sort keeps points of equal
    // X in the order they were added, as the tree does.
    std::stable_sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    return points;
}

// Runs of `run` points of one X each, Y walking at random.
std::vector<ChartPoint> RunsOfEqualX(int count, int run) {
    std::vector<ChartPoint> points = RandomWalk(count, 0, 1, 0);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i].x = static_cast<double>(i / static_cast<std::size_t>(run));
    return points;
}

// A straight line of `count` points, rising or falling one per point.
std::vector<ChartPoint> Straight(int count, double slope) {
    std::vector<ChartPoint> points;
    for (int i = 0; i < count; ++i) points.push_back({static_cast<double>(i), slope * i});
    return points;
}

// The view of [xLow, xHigh] with Y just around the points there, so that
// every column's lowest and highest point lie pixels apart.
ViewCase Fitted(const char* name, std::vector<ChartPoint> points, double xLow, double xHigh) {
    double low = 0, high = 0;
    bool any = false;
    for (const ChartPoint& p : points)
        if (ChartPoint::Placeable(p) && p.x >= xLow && p.x <= xHigh) {
            low = any ? std::min(low, p.y) : p.y;
            high = any ? std::max(high, p.y) : p.y;
            any = true;
        }
    const double margin = (high - low) / 20 + 1;
    return ViewCase{name, std::move(points), xLow, xHigh, low - margin, high + margin, true};
}

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class AtAView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(AtAView, ReducedLineMatchesEveryPointDrawnWithinOnePixel) {
    const ViewCase& c = GetParam();
    const auto x = AxisScale::Between(c.xLow, c.xHigh);
    const auto y = AxisScale::Between(c.yLow, c.yHigh);
    ASSERT_TRUE(x && y);
    const ChartView view{*x, *y};
    const QRectF plot(30.5, 20.25, 350, 300);
    const QSize size(420, 360);
    const QImage eachSegment = EveryPointAt(c.points, view, plot, size, Segments::EachOnItsOwn);
    const QImage every = Both(EveryPointAt(c.points, view, plot, size, Segments::Joined), eachSegment);
    const Polylines lines = ReducedLines(c.points, view, plot);
    const QImage reduced = Drawn(lines, size, plot);
    const QString folder = qEnvironmentVariable("ASL_SAVE_PICTURES");
    if (!folder.isEmpty())
        reduced.save(folder + QStringLiteral("/view-") + QLatin1String(c.name) + QStringLiteral(".png"));
    EXPECT_EQ(WithoutNeighbour(every, reduced), 0);
    EXPECT_EQ(WithoutNeighbour(reduced, eachSegment), 0);
    EXPECT_EQ(DarkPixels(every) > 0, c.drawsSomething);
    // Read in parts on threads, as a chart reads many points in view.
    EXPECT_TRUE(Drawn(ReducedLines(c.points, view, plot, 5), size, plot) == reduced);
    // The points are in ascending X: every column's points lie in it, and
    // are drawn in list order.
    EXPECT_TRUE(XNeverFalls(lines));
    EXPECT_TRUE(WithinTenMillionPixels(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    AtAView,
    ::testing::Values(
        ViewCase{"CrossedWithNoPointInside", {{0, 0}, {100, 100}, {200, 0}}, 40, 40.0005, 39.9999, 40.0006, true},
        ViewCase{"SteepLineFarAboveAndBelow", {{0, -1e9}, {1, 3e9}, {2, 5}}, 0.2, 0.3, -1e3, 1e3, true},
        ViewCase{"SteepLineOutOfTheViewAndBack", {{0, 0}, {0.25, 0}, {1, 3e9}, {1.5, 1}}, 0.2, 0.3, -1e3, 1e3, true},
        ViewCase{"BetweenTwoNeighbours", RandomWalk(1000, 0, 1, 0), 10.2, 10.7, -50, 50, true},
        ViewCase{"BreaksInAMiddleTenth", RandomWalk(300000, 0, 0.01, 7), 1300, 1600, -3000, 3000, true},
        ViewCase{"BreaksAroundTheView", {{0, 0}, {1, NaN}, {2, 2}, {10, 5}, {11, NaN}, {12, 3}}, 3, 9, 0, 6, true},
        ViewCase{"PastTheData", RandomWalk(10000, 0, 1, 0), 20000, 30000, -100, 100, false},
        ViewCase{"BelowTheData", {{0, 10}, {1, 20}, {2, 15}}, 0, 2, -30, -20, false},
        ViewCase{"ATenthOfAMillion", RandomWalk(1'000'000, 0, 1, 0), 400000, 500000, -3000, 3000, true},
        ViewCase{"TrillionthAtFiftyMillion", DenseNearFiftyMillion(), 5e7 - 5e-5, 5e7 + 5e-5, -4, 4, true},
        // Column edges inside blocks of points, each column a few blocks
        // wide or less than one: its lowest and highest point anywhere, at
        // its edges too, where a block's summary says little of its parts.
        Fitted("FittedTenthOfAMillion", RandomWalk(1'000'000, 0, 1, 0), 400000, 500000),
        Fitted("FittedHundredthOfAMillion", RandomWalk(1'000'000, 0, 1, 0), 400000, 410000),
        Fitted("FewPointsPerColumn", RandomWalk(100000, 0, 1, 0), 30000, 30900),
        Fitted("RisingAcrossBlocks", Straight(200000, 1), 100000, 120000),
        Fitted("FallingAcrossBlocks", Straight(200000, -1), 100000, 120000),
        Fitted("EdgesAmongRunsOfEqualX", RunsOfEqualX(300000, 37), 3000, 5000),
        Fitted("RareBreaksAmongBlocks", RandomWalk(300000, 0, 1, 509), 100000, 130000),
        Fitted("BreaksInEveryBlock", RandomWalk(300000, 0, 1, 61), 100000, 130000),
        // Without breaks, among many segments shorter than a pixel.
        ViewCase{"NoBreaksInAMiddleTenth", RandomWalk(300000, 0, 1, 0), 100000, 130000, -3000, 3000, true},
        Fitted("FittedNoBreaksInAMiddleTenth", RandomWalk(300000, 0, 1, 0), 100000, 130000),
        ViewCase{"NoBreaksInALaterTenth", RandomWalk(300000, 0, 1, 0), 200000, 230000, -3000, 3000, true},
        ViewCase{"NoBreaksLowerY", RandomWalk(300000, 0, 1, 0), 100000, 130000, -2000, 2000, true},
        ViewCase{"NoBreaksAllOfThem", RandomWalk(300000, 0, 1, 0), 0, 300000, -3000, 3000, true},
        ViewCase{"NoBreaksTenthOfADenseWalk", RandomWalk(300000, 0, 0.01, 0), 1000, 1300, -3000, 3000, true},
        ViewCase{"NoBreaksInAMillion", RandomWalk(1'000'000, 0, 1, 0), 100000, 130000, -3000, 3000, true},
        // Runs of one X longer than a leaf: whole leaves, and nodes, in one column.
        Fitted("EqualXAcrossLeaves", RunsOfEqualX(300000, 5000), 20, 26)),
    [](const ::testing::TestParamInfo<ViewCase>& param) { return std::string(param.param.name); });

// Points inserted after a reduction, among those already there, change
// the summaries the tree keeps of the leaves and nodes they go into: a
// reduction of the whole list after them matches every point drawn.
TEST(AtAViewAfterInsertions, ReducedLineMatchesEveryPointDrawnWithinOnePixel) {
    std::vector<ChartPoint> wanted = RandomWalk(1'000'000, 0, 1, 0);
    PointTree points;
    for (const ChartPoint& p : wanted) points.Insert(p.x, p.y, "", core::NoPointColor);
    const ChartView view{*AxisScale::Between(0, 1'000'000), *AxisScale::Between(-3000, 3000)};
    const QRectF plot(30.5, 20.25, 350, 300);
    const QSize size(420, 360);
    const PixelMapping mapping{view.x, view.y, plot};
    ReduceToPixelColumns(points, mapping);
    // Spikes above and below the line, mostly a new lowest or highest of
    // their leaf; with a column wider than a leaf, many leaves are taken
    // whole from their summaries.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(1, 1'000'000);
    const auto byX = [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; };
    for (int i = 0; i < 60; ++i) {
        const double x = at(random);
        const auto place = std::upper_bound(wanted.begin(), wanted.end(), ChartPoint{x, 0}, byX);
        const ChartPoint spike{x, place[-1].y + (i % 2 == 0 ? 100.0 : -100.0)};
        points.Insert(spike.x, spike.y, "", core::NoPointColor);
        wanted.insert(place, spike);
    }
    const Polylines lines = ReduceToPixelColumns(points, mapping);
    const QImage eachSegment = EveryPointAt(wanted, view, plot, size, Segments::EachOnItsOwn);
    const QImage every = Both(EveryPointAt(wanted, view, plot, size, Segments::Joined), eachSegment);
    const QImage reduced = Drawn(lines, size, plot);
    EXPECT_EQ(WithoutNeighbour(every, reduced), 0);
    EXPECT_EQ(WithoutNeighbour(reduced, eachSegment), 0);
    EXPECT_TRUE(XNeverFalls(lines));
}

}  // namespace

namespace {

// A zoom, however deep, and each step of a scroll read about as much of the
// points as drawing the whole chart does: the points outside the plot share
// a column on each side of it, taken from the tree's summaries.
TEST(Zoom, ReadsBoundedByThePlotsWidthAtAnyDepth) {
    PlottedChart plotted;
    plotted.red->Clear();
    plotted.green->Clear();
    for (int i = 0; i < 1'000'000; ++i)
        plotted.red->AddXY(i, std::sin(i * 1e-4) * 100 + (i % 13), "", core::NoPointColor);
    // Draws the whole line once, so that this first reduction is not counted in the reads below.
    plotted.Grab();
    const std::size_t edges = static_cast<std::size_t>(plotted.chart.width()) + 8;
    // The counters only grow, so the cost of a change is the difference around it. The grab is
    // inside the measured part because it makes the chart repaint.
    const auto reads = [&](auto&& change) {
        const PointTree::Reads before = plotted.red->Points().ReadsSoFar();
        change();
        plotted.Grab();
        const PointTree::Reads after = plotted.red->Points().ReadsSoFar();
        return PointTree::Reads{after.points - before.points, after.summaries - before.summaries};
    };
    // The views are 100,000, 1,000 and 1 wide in X, and points are 1 apart, so the deepest one
    // holds a single point, at 400,000. The limits below do not depend on the fraction.
    for (const double fraction : {1e-1, 1e-3, 1e-6}) {
        const double centre = 400'000;
        const ChartView view{*AxisScale::Between(centre - 1e6 * fraction / 2, centre + 1e6 * fraction / 2),
                             *AxisScale::Between(-200, 200)};
        const PointTree::Reads zoom = reads([&] { plotted.chart.SetView(view); });
        EXPECT_LE(zoom.points, PointTree::LeafCapacity + edges * PointTree::SubBlock) << fraction;
        EXPECT_LE(zoom.summaries, edges * 4 * PointTree::Fanout) << fraction;
        for (int step = 1; step <= 3; ++step) {
            // Each step scrolls on from the last by ten pixels, and is held to the same limits as
            // a whole zoom.
            const PointTree::Reads scroll = reads([&] {
                plotted.Drag(
                    Qt::RightButton, plotted.PlotPoint(0.5, 0.5), plotted.PlotPoint(0.5, 0.5) + QPoint(-10, 0));
            });
            EXPECT_LE(scroll.points, PointTree::LeafCapacity + edges * PointTree::SubBlock) << fraction;
            EXPECT_LE(scroll.summaries, edges * 4 * PointTree::Fanout) << fraction;
        }
    }
}

}  // namespace
