// Memory running out at every allocation in turn while the chart takes
// points: the global operator new of this test program fails the n-th
// allocation of the call under test, and the series, the store and the
// drawing must then be a state that a run without failure also reaches.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "ui/chart/AxisScale.h"
#include "ui/chart/ChartView.h"
#include "ui/chart/PointTree.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

// How many allocations of this thread succeed before they fail; negative:
// all succeed. `failingOn`: every one after the first failure fails as well.
thread_local long allocationsLeft = -1;
thread_local bool failingOn = false;
thread_local long allocationsMade = 0;
thread_local long allocationsFailed = 0;

}  // namespace

void* operator new(std::size_t size) {
    if (allocationsLeft == 0) {
        if (!failingOn) allocationsLeft = -1;
        ++allocationsFailed;
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0) --allocationsLeft;
    ++allocationsMade;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// The nothrow forms too, so that every block the deletes below free came
// from malloc here (a sanitizer's own nothrow new would not pair with them).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

enum class Failure { Once, FromThenOn };

// Runs `call` with its allocation number `n` (from 0) failing; false when
// it ran through all the same.
bool FailsAt(long n, Failure failure, const std::function<void()>& call) {
    allocationsLeft = n;
    failingOn = failure == Failure::FromThenOn;
    bool failed = false;
    try {
        call();
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    allocationsLeft = -1;
    failingOn = false;
    return failed;
}

// The chart as the main window sets it up, drawn once, so that its series
// keep their reduced lines.
struct Chart {
    TChart chart;
    TFastLineSeries* red;
    TFastLineSeries* green;

    Chart() : red(new TFastLineSeries(&chart)), green(new TFastLineSeries(&chart)) {
        chart.resize(417, 377);
        red->SetSeriesColor(Qt::red);
        green->SetSeriesColor(Qt::green);
    }
    QImage Grab() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

using Points = std::vector<std::tuple<double, double, std::string, core::TColor>>;

Points PointsOf(const TFastLineSeries& series, bool withOwn) {
    Points points;
    series.Points().VisitFrom(0, [&](const chart::ChartPoint& point) {
        points.emplace_back(point.x, point.y, "", core::NoPointColor);
        return true;
    });
    if (withOwn)
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::get<2>(points[i]) = series.Label(static_cast<int>(i));
            std::get<3>(points[i]) = series.ColorValue(static_cast<int>(i));
        }
    return points;
}

// What the chart holds before 実行: nothing, or one plot's points, or points
// before and after the plotted X, so that the plot fills the leaf they end
// in and adds leaves beside it.
struct Before {
    const char* name;
    int plots;
    int around;  // points per series, the first half before the plotted X
};

void Prepare(Chart& chart, core::PlotCommands& commands, const Before& before) {
    for (int i = 0; i < before.around; ++i) {
        const double x = i < before.around / 2 ? 0.5 : 200.0;
        chart.red->AddXY(x, x, "", core::NoPointColor);
        chart.green->AddXY(x, 2 * x, "", core::NoPointColor);
    }
    for (int i = 0; i < before.plots; ++i) commands.Plot();
    chart.Grab();
}

// 実行 with every allocation in turn failing: after each failure the store
// and both series hold the same prefix of the plot, and the chart draws
// just what a chart given that prefix without any failure draws.
TEST(FailingAllocation, PlotKeepsTheStoreAndBothSeriesToTheSamePrefix) {
    constexpr int Leaf = static_cast<int>(chart::PointTree::LeafCapacity);
    const Before befores[] = {
        {"an empty chart", 0, 0},
        {"one plot", 1, 0},
        // One leaf, whose room fills: the tree grows a root.
        {"a leaf around", 0, Leaf - 16},
        // Leaves under two inner nodes, the plot's in a full one: it splits.
        {"leaves around", 0, 24 * (Leaf - 16)},
    };
    for (const Before& before : befores)
        for (const Failure failure : {Failure::Once, Failure::FromThenOn}) {
            const std::string where =
                std::string(before.name) + (failure == Failure::Once ? ", one failure" : ", failing from then on");
            long allocations = 0;
            {
                Chart chart;
                core::PointStore store;
                core::PlotCommands commands(store, chart.chart);
                Prepare(chart, commands, before);
                const long made = allocationsMade;
                commands.Plot();
                allocations = allocationsMade - made;
            }
            long failures = 0;
            for (long n = 0; n < allocations; ++n) {
                Chart chart;
                core::PointStore store;
                core::PlotCommands commands(store, chart.chart);
                Prepare(chart, commands, before);
                const int base = chart.red->Count();
                const bool failed = FailsAt(n, failure, [&] { commands.Plot(); });
                failures += failed ? 1 : 0;
                const std::string at = where + ", allocation " + std::to_string(n);

                const int taken = store.PointCount;
                ASSERT_GE(taken, 0) << at;
                ASSERT_LE(taken, 100) << at;
                ASSERT_EQ(taken == 100, !failed) << at;
                ASSERT_EQ(chart.red->Count(), base + taken) << at;
                ASSERT_EQ(chart.green->Count(), base + taken) << at;
                Chart expected;
                core::PointStore expectedStore;
                core::PlotCommands expectedCommands(expectedStore, expected.chart);
                Prepare(expected, expectedCommands, before);
                for (int i = 1; i <= taken; ++i) {
                    expected.red->AddXY(i, i, "", core::NoPointColor);
                    expected.green->AddXY(i, 2 * i, "", core::NoPointColor);
                }
                ASSERT_EQ(PointsOf(*chart.red, false), PointsOf(*expected.red, false)) << at;
                ASSERT_EQ(PointsOf(*chart.green, false), PointsOf(*expected.green, false)) << at;
                for (int i = 0; i < taken; ++i) {
                    const auto k = static_cast<std::size_t>(i);
                    ASSERT_EQ(store.ArrayX[k], i + 1) << at;
                    ASSERT_EQ(store.ArrayY[k], 2 * (i + 1)) << at;
                }
                ASSERT_EQ(chart.Grab(), expected.Grab()) << at;

                // And 実行 works again afterwards.
                if (!failed) continue;
                commands.Plot();
                expectedCommands.Plot();
                ASSERT_EQ(store.PointCount, 100) << at;
                ASSERT_EQ(PointsOf(*chart.red, false), PointsOf(*expected.red, false)) << at;
                ASSERT_EQ(PointsOf(*chart.green, false), PointsOf(*expected.green, false)) << at;
                ASSERT_EQ(chart.Grab(), expected.Grab()) << at;
            }
            // A plot among points already there takes the room they left.
            if (before.plots == 0) {
                EXPECT_GT(failures, 0) << where;
            }
        }
}

// One point added with every allocation in turn failing: the series is as
// it was, drawn as before, and takes the point afterwards.
TEST(FailingAllocation, AddXYThatFailsLeavesTheSeriesAsItWas) {
    long failures = 0;
    const std::string longLabel(40, 'L');  // beyond what a string holds without allocating
    constexpr int Leaf = static_cast<int>(chart::PointTree::LeafCapacity);
    // Appends fill a leaf up to this, leaving room for insertions among them.
    constexpr int Appended = Leaf - 16;
    struct Case {
        const char* name;
        int points;    // X 0, 1, ... before
        int labelled;  // of which the first ones have a label and a colour
        int filling;   // then this many more at X 100.5, to fill a leaf
        double x;      // of the point added
        bool own;      // whether it has a label and a colour
    };
    const Case cases[] = {
        {"into an empty series", 0, 0, 0, 1.0, false},
        {"a labelled one into an empty series", 0, 0, 0, 1.0, true},
        {"appended to a full leaf", Appended, 0, 0, Appended, false},
        {"appended with a label to a full leaf", Appended, 0, 0, Appended, true},
        {"in the middle with a label", 200, 0, 0, 49.5, true},
        {"in the middle of labelled points", 200, 200, 0, 49.5, false},
        {"in the middle of a full leaf", Appended, 0, Leaf - Appended, 1000.5, false},
        {"with a label in the middle of a full leaf", Appended, 0, Leaf - Appended, 1000.5, true},
        {"at the front of a full leaf", Appended, 0, Leaf - Appended, -1.0, false},
        {"into a full labelled leaf", Appended, Appended, Leaf - Appended, 1000.5, true},
        {"splitting a lone full leaf", Appended, 0, Leaf - Appended - 1, 1000.5, false},
        {"with a label splitting a lone full leaf", Appended, 0, Leaf - Appended - 1, 1000.5, true},
        {"splitting the root", 16 * Appended, 0, Leaf - Appended, 100.25, true},
    };
    for (const Case& c : cases)
        for (const Failure failure : {Failure::Once, Failure::FromThenOn}) {
            const auto fill = [&](Chart& chart) {
                for (int i = 0; i < c.points; ++i) {
                    const bool own = i < c.labelled;
                    chart.red->AddXY(i, i % 7, own ? longLabel : "", own ? 0x123456u : core::NoPointColor);
                }
                for (int i = 0; i < c.filling; ++i) chart.red->AddXY(100.5, 1.0, "", core::NoPointColor);
                // A point within the axis goes straight into the kept line.
                chart.red->AddXY(c.points / 2.0, 0.0, "", core::NoPointColor);
                chart.Grab();
            };
            const std::string label = c.own ? longLabel : "";
            const core::TColor color = c.own ? 0x00FF00u : core::NoPointColor;
            Chart before;
            fill(before);
            const Points points = PointsOf(*before.red, true);
            const QImage picture = before.Grab();
            Chart after;
            fill(after);
            after.red->AddXY(c.x, 3.0, label, color);
            const Points added = PointsOf(*after.red, true);
            ASSERT_EQ(std::count(added.begin(), added.end(), std::make_tuple(c.x, 3.0, label, color)), 1) << c.name;
            const QImage addedPicture = after.Grab();

            const std::string where =
                std::string(c.name) + (failure == Failure::Once ? ", one failure" : ", failing from then on");
            long allocations = 0;
            {
                Chart chart;
                fill(chart);
                const long made = allocationsMade;
                chart.red->AddXY(c.x, 3.0, label, color);
                allocations = allocationsMade - made;
            }
            for (long n = 0; n < allocations; ++n) {
                Chart chart;
                fill(chart);
                const bool failed = FailsAt(n, failure, [&] { chart.red->AddXY(c.x, 3.0, label, color); });
                failures += failed ? 1 : 0;
                const std::string at = where + ", allocation " + std::to_string(n);
                if (!failed) {
                    // Only the kept line, which is reduced afresh, ran out.
                    ASSERT_EQ(PointsOf(*chart.red, true), added) << at;
                    ASSERT_EQ(chart.Grab(), addedPicture) << at;
                    continue;
                }
                ASSERT_EQ(PointsOf(*chart.red, true), points) << at;
                ASSERT_EQ(chart.Grab(), picture) << at;
                chart.red->AddXY(c.x, 3.0, label, color);
                ASSERT_EQ(PointsOf(*chart.red, true), added) << at;
                ASSERT_EQ(chart.Grab(), addedPicture) << at;
            }
        }
    EXPECT_GT(failures, 0);
}

// A picture of lines read anew from many points, with each allocation of
// its drawing in turn failing (those of this thread: on few cores it reads
// a line and draws the backdrop while another marks the lines): the next
// picture is the one a chart that never failed draws.
TEST(FailingAllocation, PictureAfterADrawingThatRanOutIsTheFreshOne) {
    Chart chart, fresh;
    for (int i = 0; i <= 150000; ++i)
        for (Chart* each : {&chart, &fresh}) {
            each->red->AddXY(i, 100 * std::sin(i * 1e-3) + i % 7, "", core::NoPointColor);
            each->green->AddXY(i, 50 * std::cos(i * 3e-4) - i % 5, "", core::NoPointColor);
        }
    const auto y = *chart::AxisScale::Between(-120, 120);
    const chart::ChartView zoomed{*chart::AxisScale::Between(20000, 120000), y};
    const chart::ChartView other{*chart::AxisScale::Between(30000, 140000), y};  // reads all anew
    fresh.chart.SetView(zoomed);
    const QImage expectedZoomed = fresh.Grab();
    fresh.chart.SetView(other);
    const QImage expected = fresh.Grab();
    int drawingsFailed = 0;
    QObject::connect(&chart.chart, &TChart::DrawingRanOutOfMemory, [&] { ++drawingsFailed; });
    // Until the allocation to fail is one the picture no longer reaches.
    for (long n = 0;; ++n) {
        ASSERT_LT(n, 100000);
        chart.chart.SetView(zoomed);
        const long failedBefore = allocationsFailed;
        FailsAt(n, Failure::Once, [&] { chart.Grab(); });
        if (allocationsFailed == failedBefore) break;
        ASSERT_EQ(chart.Grab(), expectedZoomed) << "allocation " << n << ", the same view again";
        chart.chart.SetView(other);
        ASSERT_EQ(chart.Grab(), expected) << "allocation " << n;
    }
    EXPECT_GT(drawingsFailed, 0);
}

// Deleting points, anywhere, down to none: the series holds the others, its
// axes fit them, and it draws as a series given only them.
TEST(FailingAllocation, DeleteTakesOnePointOutWithoutAllocating) {
    constexpr int Count = 5000;  // three leaves
    const auto fill = [](TFastLineSeries& series, const std::vector<bool>& kept) {
        for (int i = 0; i < Count; ++i)
            if (kept[static_cast<std::size_t>(i)])
                series.AddXY(i, i % 2 == 0 ? i : -i, i % 3 == 0 ? "p" : "", i % 5 == 0 ? 0xFFu : core::NoPointColor);
    };
    std::vector<bool> kept(Count, true);
    Chart chart;
    fill(*chart.red, kept);
    chart.Grab();
    // The last, the first, one in the middle, then every other one from the
    // front until none is left.
    std::vector<int> order = {Count - 1, 0, Count / 2};
    for (int i = 0; i < Count; ++i)
        if (i != Count - 1 && i != 0 && i != Count / 2) order.push_back(i);
    for (std::size_t step = 0; step < order.size(); ++step) {
        const int point = order[step];
        int index = 0;
        for (int i = 0; i < point; ++i) index += kept[static_cast<std::size_t>(i)] ? 1 : 0;
        const long madeBefore = allocationsMade;
        chart.red->Delete(index);
        ASSERT_EQ(allocationsMade, madeBefore) << "deleting point " << point;
        kept[static_cast<std::size_t>(point)] = false;
        if (step >= 3 && step % 997 != 0 && step + 1 != order.size()) continue;
        Chart expected;
        fill(*expected.red, kept);
        ASSERT_EQ(PointsOf(*chart.red, true), PointsOf(*expected.red, true)) << "after point " << point;
        const auto& bounds = chart.red->Points().FiniteBounds();
        const auto& expectedBounds = expected.red->Points().FiniteBounds();
        ASSERT_EQ(
            std::tie(bounds.any, bounds.minX, bounds.maxX, bounds.minY, bounds.maxY),
            std::tie(
                expectedBounds.any, expectedBounds.minX, expectedBounds.maxX, expectedBounds.minY, expectedBounds.maxY))
            << "after point " << point;
        ASSERT_EQ(chart.Grab(), expected.Grab()) << "after point " << point;
        // The tree takes a point in front of the others as one built anew.
        const int added = chart.red->AddXY(-1.0, 1.0, "", core::NoPointColor);
        ASSERT_EQ(added, expected.red->AddXY(-1.0, 1.0, "", core::NoPointColor));
        ASSERT_EQ(PointsOf(*chart.red, true), PointsOf(*expected.red, true)) << "after point " << point;
        chart.red->Delete(added);
    }
    EXPECT_EQ(chart.red->Count(), 0);
    chart.red->Delete(0);  // none there: nothing happens
    chart.red->AddXY(1.0, 1.0, "", core::NoPointColor);
    EXPECT_EQ(chart.red->Count(), 1);
}

}  // namespace
