/*
 * Drives the plot and clear commands against a real point store and a fake chart that records what
 * each series is told. A shared fixture gives each test a fresh store and chart; the out-of-memory
 * test builds its own pair per case, since a failure is armed on one series. The checks compare
 * three records: the store's contents, each series' list of calls, and the chart's journal, which
 * alone shows the order in which the two series were touched.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "core/tests/support/Fakes.h"

namespace {

using fakes::Added;
using fakes::Cleared;
using fakes::SeriesCall;

// The calls one full plot leaves on a series: factor 1 gives (1, 1) to (100, 100) for Series1,
// factor 2 gives (1, 2) to (100, 200) for Series2.
std::vector<SeriesCall> Line(int factor) {
    std::vector<SeriesCall> calls;
    for (int n = 1; n <= 100; ++n) calls.push_back(Added(n, factor * n));
    return calls;
}

template <typename T>
std::vector<T> Twice(std::vector<T> v) {
    // Inserting a vector's own range into itself is undefined, as growth may invalidate the source
    // iterators, hence the copy.
    const auto copy = v;
    v.insert(v.end(), copy.begin(), copy.end());
    return v;
}

class PlotCommandsTest : public ::testing::Test {
protected:
    core::PointStore store;
    fakes::FakeChart chart;
    // Must stay below the store and the chart: members are initialised in declaration order, and
    // this one is built from both.
    core::PlotCommands commands{store, chart};
};

TEST_F(PlotCommandsTest, PlotFillsTheStoreAndAddsOnePointToEachSeriesInTurn) {
    commands.Plot();

    EXPECT_EQ(store.PointCount, 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(store.ArrayX[static_cast<std::size_t>(i)], i + 1);
        EXPECT_EQ(store.ArrayY[static_cast<std::size_t>(i)], 2 * (i + 1));
    }
    EXPECT_EQ(chart.series1.calls, Line(1));
    EXPECT_EQ(chart.series2.calls, Line(2));
    std::vector<int> alternating;
    for (int i = 0; i < 100; ++i) alternating.insert(alternating.end(), {1, 2});
    EXPECT_EQ(chart.journal, alternating);
    EXPECT_EQ(store.ReadX, 0.0);
    EXPECT_EQ(store.ReadY, 0.0);
}

TEST_F(PlotCommandsTest, SecondPlotAddsAnotherHundredPointsWithoutClearing) {
    commands.Plot();
    const core::PointStore afterOne = store;
    commands.Plot();

    EXPECT_EQ(store, afterOne);
    EXPECT_EQ(chart.series1.calls, Twice(Line(1)));
    EXPECT_EQ(chart.series2.calls, Twice(Line(2)));
}

// Memory runs out while a series takes a point: the store and both series
// hold the same prefix, Series1's point taken back when Series2's fails.
TEST_F(PlotCommandsTest, APlotThatRunsOutOfMemoryKeepsTheStoreToWhatTheChartTook) {
    struct Row {
        int series;  // the series whose add fails
        int index;   // at which point
    };
    // The first point, a middle one and the last. With {2, 37}, Series1 has already taken its 38th
    // point when Series2 fails, so it must drop back to 37.
    for (const Row row : {Row{1, 0}, Row{1, 37}, Row{2, 37}, Row{2, 99}}) {
        fakes::FakeChart failing;
        core::PointStore held;
        // A stale full count, so that the check below fails unless the plot lowers it to the
        // points really added.
        held.PointCount = 100;
        (row.series == 1 ? failing.series1 : failing.series2).failingAdd = row.index;
        core::PlotCommands plot(held, failing);

        EXPECT_THROW(plot.Plot(), std::bad_alloc);

        const std::string where = "series " + std::to_string(row.series) + " at " + std::to_string(row.index);
        EXPECT_EQ(held.PointCount, row.index) << where;
        EXPECT_EQ(failing.series1.calls.size(), static_cast<std::size_t>(row.index)) << where;
        EXPECT_EQ(failing.series2.calls.size(), static_cast<std::size_t>(row.index)) << where;
        for (int i = 0; i < held.PointCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            EXPECT_EQ(failing.series1.calls[k], Added(held.ArrayX[k], held.ArrayX[k])) << where;
            EXPECT_EQ(failing.series2.calls[k], Added(held.ArrayX[k], held.ArrayY[k])) << where;
        }
    }
}

TEST_F(PlotCommandsTest, PlotStartsCountingAgainFromWhateverCountWasStored) {
    store.PointCount = -5;
    store.ArrayX.fill(7.0);
    commands.Plot();
    EXPECT_EQ(store.PointCount, 100);
    EXPECT_EQ(store.ArrayX[0], 1.0);
    EXPECT_EQ(store.ArrayX[99], 100.0);
}

TEST_F(PlotCommandsTest, ClearAfterPlotEmptiesArraysAndSeriesButKeepsCountAndScratchValues) {
    commands.Plot();
    store.ReadX = 3.5;
    store.ReadY = -1.25;
    // Drops the plot's 200 entries, leaving only the order of the clearing.
    chart.journal.clear();
    commands.Clear();

    core::PointStore expected;
    expected.PointCount = 100;
    expected.ReadX = 3.5;
    expected.ReadY = -1.25;
    EXPECT_EQ(store, expected);
    EXPECT_EQ(chart.series1.calls.back(), Cleared());
    EXPECT_EQ(chart.series2.calls.back(), Cleared());
    EXPECT_EQ(chart.journal, (std::vector<int>{1, 2}));  // Series1 first
}

TEST_F(PlotCommandsTest, ClearOnAFreshStoreOnlyEmptiesTheSeriesAgain) {
    commands.Clear();
    commands.Clear();

    EXPECT_EQ(store, core::PointStore{});
    EXPECT_EQ(chart.series1.calls, (std::vector<SeriesCall>{Cleared(), Cleared()}));
    EXPECT_EQ(chart.series2.calls, (std::vector<SeriesCall>{Cleared(), Cleared()}));
}

}  // namespace
