// What the point store holds and what a repaint reads, counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "ui/chart/PointTree.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

using namespace chart;  // the helpers under test

namespace {

enum class Pattern { Appended, PlotRuns, ShuffledX, RandomY };

struct PatternCase {
    const char* name;
    Pattern pattern;
    bool rough;  // the lowest and highest point of a pixel column lie inside it
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.name; }

// Calls add(x, y) `count` times in the pattern's order. PlotRuns is what
// pressing 実行 again and again adds: X = 1 ... 100 each time, so every
// point goes after the run of its equal X, in the middle of the list.
template <typename Add>
void Fill(Pattern pattern, std::size_t count, Add&& add) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> anyY(-1000.0, 1000.0);
    switch (pattern) {
    case Pattern::Appended:
        for (std::size_t i = 0; i < count; ++i) add(static_cast<double>(i), std::sin(static_cast<double>(i) * 1e-3));
        break;
    case Pattern::PlotRuns:
        for (std::size_t i = 0; i < count; ++i) add(static_cast<double>(i % 100 + 1), static_cast<double>(i % 100 + 1));
        break;
    case Pattern::ShuffledX: {
        std::vector<std::uint32_t> xs(count);
        std::iota(xs.begin(), xs.end(), 0u);
        std::shuffle(xs.begin(), xs.end(), random);
        for (const std::uint32_t x : xs) add(static_cast<double>(x), anyY(random));
        break;
    }
    case Pattern::RandomY:
        for (std::size_t i = 0; i < count; ++i) add(static_cast<double>(i), anyY(random));
        break;
    }
}

class EveryPattern : public ::testing::TestWithParam<PatternCase> {};

// Two doubles are 16 bytes; leaves, summaries and unused room may add at
// most one more per point.
TEST_P(EveryPattern, HoldsAtMostSeventeenBytesPerPoint) {
    PointTree points;
    constexpr std::size_t Count = 1'000'000;
    Fill(GetParam().pattern, Count, [&](double x, double y) { points.Insert(x, y, "", core::NoPointColor); });
    ASSERT_EQ(points.Size(), Count);
    EXPECT_LE(static_cast<double>(points.BytesHeld()) / Count, 17.0);
    for (std::size_t i = 1; i < Count; i += 997) ASSERT_LE(points.At(i - 1).x, points.At(i).x) << i;
}

// Points appended leave a little room in every leaf, so that the first
// insertions among them wait there: nothing splits, no memory is taken.
TEST(AppendedPoints, TakeInsertionsAmongThemWithoutMoreMemory) {
    PointTree points;
    constexpr std::size_t Count = 100'000;
    for (std::size_t i = 0; i < Count; ++i) points.Insert(static_cast<double>(i), 1.0, "", core::NoPointColor);
    const std::size_t held = points.BytesHeld();
    for (std::size_t x = 500; x < Count; x += 1'000)
        points.Insert(static_cast<double>(x) + 0.5, 2.0, "", core::NoPointColor);
    EXPECT_EQ(points.BytesHeld(), held);
    for (std::size_t i = 0; i < points.Size(); ++i) {
        const PointTree::Point point = points.At(i);
        ASSERT_EQ(point.y == 2.0, point.x != std::floor(point.x)) << i;
        if (i > 0) {
            ASSERT_LT(points.At(i - 1).x, point.x) << i;
        }
    }
}

std::string Described(const PointSummary& summary) {
    std::ostringstream out;
    out << "count " << summary.count << " broken " << summary.broken << " endsBroken " << summary.endsBroken
        << " ascending " << summary.ascending;
    for (const PointSummary::Piece* piece : {&summary.head, &summary.rest}) {
        out << " |";
        if (!piece->any) continue;
        for (const PointSummary::At* at : {&piece->first, &piece->lowest, &piece->highest, &piece->last})
            out << " " << at->position << ":" << at->point.x << "," << at->point.y;
    }
    return out.str();
}

// Insertions move points within and between leaves, and walks between them
// leave summaries up to date: every summary a walk then offers, from the
// whole list down to blocks, must be that of the points it covers. Every
// 101st point has no Y, so that pieces after a break are kept too.
TEST_P(EveryPattern, EverySummaryAWalkOffersIsThatOfItsPoints) {
    PointTree points;
    std::size_t added = 0;
    Fill(GetParam().pattern, 30'000, [&](double x, double y) {
        points.Insert(x, ++added % 101 == 0 ? std::nan("") : y, "", core::NoPointColor);
        if (added % 1'999 != 0) return;
        points.Walk(
            [&](const PointSummary& summary, std::size_t start) {
                PointSummary expected;
                for (std::size_t i = start; i < start + summary.count; ++i) expected.Add(points.At(i), i - start);
                EXPECT_EQ(Described(summary), Described(expected)) << "from " << start << " after " << added;
                return PointTree::Offer::InParts;
            },
            [](std::span<const PointTree::Point>, std::size_t, const PointTree::LeafExtremes*) {});
        ASSERT_FALSE(HasFailure());
    });
}

// Where X falls into sections (pixel columns) and one section edge falls
// into a node over leaves, the walk offers the leaves before the edge's leaf
// as one run, and those after it as another: each such run's summary must be
// that of its points, and every point must come once, in order, with edges
// on the ends of leaves, one point after them and inside leaves. Y has few
// values, so that equal ones are everywhere.
TEST_P(EveryPattern, AWalkAroundSectionEdgesOffersTheSummariesOfItsPoints) {
    PointTree points;
    std::mt19937_64 random(5);
    Fill(GetParam().pattern, 300'000, [&](double x, double) {
        points.Insert(x, static_cast<double>(random() % 7), "", core::NoPointColor);
    });
    std::vector<std::size_t> leafStarts;
    points.Walk([](const PointSummary&, std::size_t) { return PointTree::Offer::AsPoints; },
                [&](std::span<const PointTree::Point>, std::size_t start, const PointTree::LeafExtremes*) {
                    leafStarts.push_back(start);
                });
    // More leaves apart than a node holds: at most one edge to a node.
    constexpr std::size_t LeavesApart = PointTree::Fanout + 3;
    ASSERT_GT(leafStarts.size(), 4 * LeavesApart);
    for (const std::size_t shift : {std::size_t{0}, std::size_t{1}, std::size_t{700}}) {
        std::vector<double> edges;  // the X each section after the first starts at
        for (std::size_t leaf = LeavesApart; leaf < leafStarts.size(); leaf += LeavesApart)
            edges.push_back(points.At(leafStarts[leaf] + shift).x);
        const auto sectionOf = [&](double x) {
            return static_cast<double>(std::upper_bound(edges.begin(), edges.end(), x) - edges.begin());
        };
        std::size_t next = 0;
        const auto whole = [&](const PointSummary& summary, std::size_t start) {
            PointSummary expected;
            for (std::size_t i = start; i < start + summary.count; ++i) expected.Add(points.At(i), i - start);
            EXPECT_EQ(Described(summary), Described(expected)) << "from " << start << ", shift " << shift;
            if (sectionOf(summary.FirstPlaced().point.x) != sectionOf(summary.LastPlaced().point.x))
                return PointTree::Offer::InParts;
            EXPECT_EQ(start, next) << "shift " << shift;
            next = start + summary.count;
            return PointTree::Offer::Taken;
        };
        const auto each =
            [&](std::span<const PointTree::Point> run, std::size_t start, const PointTree::LeafExtremes*) {
                EXPECT_EQ(start, next) << "shift " << shift;
                next = start + run.size();
            };
        const std::size_t before = points.ReadsSoFar().summaries;
        points.Walk(whole, each);
        const std::size_t withoutSections = points.ReadsSoFar().summaries - before;
        EXPECT_EQ(next, points.Size()) << "shift " << shift;
        next = 0;
        points.WalkRange(0, points.Size(), whole, each, sectionOf);
        const std::size_t withSections = points.ReadsSoFar().summaries - before - withoutSections;
        EXPECT_EQ(next, points.Size()) << "shift " << shift;
        // The leaves around each edge but one are read as two runs.
        EXPECT_LT(withSections, withoutSections) << "shift " << shift;
        ASSERT_FALSE(HasFailure());
    }
}

// A leaf's points handed over whole are those it holds now, also after
// insertions have moved them to more room: its parent keeps where they lie.
TEST_P(EveryPattern, EveryLeafAWalkHandsOverHoldsItsPointsNow) {
    PointTree points;
    std::size_t added = 0;
    Fill(GetParam().pattern, 30'000, [&](double x, double y) {
        points.Insert(x, y, "", core::NoPointColor);
        if (++added % 997 != 0) return;
        std::size_t handed = 0;
        points.Walk([](const PointSummary&, std::size_t) { return PointTree::Offer::AsPoints; },
                    [&](std::span<const PointTree::Point> run, std::size_t start, const PointTree::LeafExtremes*) {
                        for (std::size_t i = 0; i < run.size(); ++i) {
                            const PointTree::Point held = points.At(start + i);
                            ASSERT_TRUE(run[i].x == held.x && run[i].y == held.y)
                                << "at " << start + i << " after " << added;
                        }
                        handed += run.size();
                    });
        ASSERT_EQ(handed, points.Size());
    });
}

// A walk of a range offers and hands over its points exactly, each once and
// in order, where the range ends at, or one point either side of, the
// ends of leaves, whether the leaves are taken whole or not.
TEST_P(EveryPattern, AWalkOfARangeOffersExactlyItsPoints) {
    PointTree points;
    Fill(GetParam().pattern, 30'000, [&](double x, double y) { points.Insert(x, y, "", core::NoPointColor); });
    std::vector<std::size_t> leafEnds;
    points.Walk([](const PointSummary&, std::size_t) { return PointTree::Offer::AsPoints; },
                [&](std::span<const PointTree::Point> run, std::size_t start, const PointTree::LeafExtremes*) {
                    leafEnds.push_back(start + run.size());
                });
    ASSERT_GE(leafEnds.size(), 4u);
    for (const bool taken : {false, true})
        for (const auto& [from, to] : {std::pair(leafEnds[0], leafEnds[1]),
                                       std::pair(leafEnds[0], leafEnds[3]),
                                       std::pair(leafEnds[2], leafEnds[3])})
            for (const std::size_t begin : {from - 1, from, from + 1})
                for (const std::size_t end : {to - 1, to, to + 1}) {
                    std::size_t next = begin;
                    points.WalkRange(
                        begin,
                        end,
                        [&](const PointSummary& summary, std::size_t start) {
                            EXPECT_EQ(start, next) << begin << " to " << end;
                            if (!taken) return PointTree::Offer::AsPoints;
                            next += summary.count;
                            return PointTree::Offer::Taken;
                        },
                        [&](std::span<const PointTree::Point> run, std::size_t start, const PointTree::LeafExtremes*) {
                            EXPECT_EQ(start, next) << begin << " to " << end;
                            for (std::size_t i = 0; i < run.size(); ++i)
                                EXPECT_EQ(run[i].x, points.At(start + i).x) << start + i;
                            next = start + run.size();
                        });
                    EXPECT_EQ(next, end) << begin << " to " << end << (taken ? ", taken whole" : "");
                }
}

// Runs of a leaf of `n` points: from and to its ends, within one block and
// across blocks in the middle; those that do not fit are left out.
std::vector<std::pair<std::size_t, std::size_t>> RunsOfALeaf(std::size_t n) {
    constexpr std::size_t Block = PointTree::SubBlock;
    const std::pair<std::size_t, std::size_t> runs[] = {{0, n},
                                                        {0, 1},
                                                        {0, Block},
                                                        {0, Block + 3},
                                                        {0, n - 1},
                                                        {1, n},
                                                        {Block, n},
                                                        {Block - 1, n},
                                                        {n - 1, n},
                                                        {5, 9},
                                                        {Block + 7, 3 * Block - 2},
                                                        {Block, 2 * Block},
                                                        {3, n - 3}};
    std::vector<std::pair<std::size_t, std::size_t>> fitting;
    for (const auto& [from, to] : runs)
        if (from < to && to <= n) fitting.emplace_back(from, to);
    return fitting;
}

// A leaf's points handed over whole come with what finds the earliest
// lowest and highest of any run of them from its blocks' extremes: it must
// find what a scan finds, over a kept point that is the run's first, for
// runs from and to the leaf's ends, within one block and across blocks in
// the middle. Y has few values, so that equal ones are everywhere.
TEST_P(EveryPattern, LeafExtremesFindWhatAScanFinds) {
    PointTree points;
    std::mt19937_64 random(11);
    Fill(GetParam().pattern, 20'000, [&](double x, double) {
        points.Insert(x, static_cast<double>(random() % 7), "", core::NoPointColor);
    });
    std::size_t leaves = 0;
    points.Walk([](const PointSummary&, std::size_t) { return PointTree::Offer::AsPoints; },
                [&](std::span<const PointTree::Point> run, std::size_t start, const PointTree::LeafExtremes* leaf) {
                    ASSERT_NE(leaf, nullptr) << start;
                    ++leaves;
                    for (const auto& [from, to] : RunsOfALeaf(run.size())) {
                        std::size_t lowest = from, highest = from, scannedLowest = from, scannedHighest = from;
                        leaf->Find(from, to, &lowest, &highest);
                        for (std::size_t i = from; i < to; ++i) {
                            if (run[i].y < run[scannedLowest].y) scannedLowest = i;
                            if (run[i].y > run[scannedHighest].y) scannedHighest = i;
                        }
                        EXPECT_EQ(lowest, scannedLowest) << start << " [" << from << ", " << to << ")";
                        EXPECT_EQ(highest, scannedHighest) << start << " [" << from << ", " << to << ")";
                        std::size_t onlyHighest = from;
                        leaf->Find(from, to, nullptr, &onlyHighest);
                        EXPECT_EQ(onlyHighest, scannedHighest) << start << " [" << from << ", " << to << ")";
                    }
                });
    EXPECT_GT(leaves, 5U);
}

// A chart of the window's size with one series filled in the pattern, drawn once.
struct FilledChart {
    TChart chart;
    TFastLineSeries* series = new TFastLineSeries(&chart);

    FilledChart(Pattern pattern, std::size_t count) {
        chart.resize(417, 377);
        chart.SetLegendVisible(false);
        Fill(pattern, count, [&](double x, double y) { series->AddXY(x, y, "", core::NoPointColor); });
        chart.grab();
    }
};

// After one more point that moves the plot (far above every Y, so that the
// Y labels widen, in the middle of X), a repaint reduces the line anew: it
// reads the leaf that changed and, per edge of a pixel column, the
// summaries down to one block of points, the same however many points the
// series holds.
TEST_P(EveryPattern, RepaintAfterOneAddedPointReadsOnlyTheChangedLeafAndSummaries) {
    for (const std::size_t count : {100'000u, 2'000'000u}) {
        FilledChart filled(GetParam().pattern, count);
        TChart& chart = filled.chart;
        TFastLineSeries* series = filled.series;
        const PointTree::Reads before = series->Points().ReadsSoFar();
        const int reducedBefore = series->LinesReduced();
        const PointTree::Point middle = series->Points().At(count / 2);
        series->AddXY(middle.x, series->Points().FiniteBounds().maxY + 1e9, "", core::NoPointColor);
        chart.grab();
        ASSERT_EQ(series->LinesReduced(), reducedBefore + 1);
        ASSERT_GT(series->Points().ReadsSoFar().summaries, before.summaries) << "the whole line is reduced anew";
        const PointTree::Reads after = series->Points().ReadsSoFar();
        const std::size_t edges = static_cast<std::size_t>(chart.width()) + 1;
        EXPECT_LE(after.points - before.points, PointTree::LeafCapacity + edges * PointTree::SubBlock) << count;
        EXPECT_LE(after.summaries - before.summaries, edges * 4 * PointTree::Fanout) << count;
    }
}

// A point appended past the X axis (as a growing record adds) widens it a
// little: the columns move with it, and the repaint reads only the few
// points where a column edge now falls among the points of a column. Where
// those take a column's lowest or highest point with them (a smooth line
// is lowest and highest at the ends of its columns), it reads that column
// again, never more than a new reduction would.
TEST_P(EveryPattern, RepaintAfterOnePointAppendedPastTheAxisReadsAFewPointsPerColumn) {
    // Sizes whose X labels stay as they are: a new, wider label moves the
    // plot, and the line is reduced anew.
    for (const std::size_t count : {123'457u, 2'000'001u}) {
        FilledChart filled(GetParam().pattern, count);
        TChart& chart = filled.chart;
        TFastLineSeries* series = filled.series;
        const PointTree::Bounds bounds = series->Points().FiniteBounds();
        const int reducedBefore = series->LinesReduced();
        for (int i = 1; i <= 20; ++i) {
            const PointTree::Reads before = series->Points().ReadsSoFar();
            series->AddXY(bounds.maxX + i, (bounds.minY + bounds.maxY) / 2, "", core::NoPointColor);
            chart.grab();
            const PointTree::Reads after = series->Points().ReadsSoFar();
            const std::size_t edges = static_cast<std::size_t>(chart.width()) + 1;
            const std::size_t perEdge = GetParam().rough ? 4 : PointTree::SubBlock;
            EXPECT_LE(after.points - before.points, PointTree::LeafCapacity + edges * perEdge) << count << " " << i;
            EXPECT_LE(after.summaries - before.summaries, edges * 4 * PointTree::Fanout) << count;
        }
        EXPECT_EQ(series->LinesReduced(), reducedBefore + 20) << "a line for each point";
    }
}

// Points that keep the axes as they are (as every press of 実行 after the
// first adds) go into the kept pixel columns: the repaint reads no point
// and no summary of the list, however many it holds.
TEST_P(EveryPattern, RepaintAfterPointsInsideTheAxesReadsNothingOfTheList) {
    constexpr std::size_t Count = 200'000;
    FilledChart filled(GetParam().pattern, Count);
    TChart& chart = filled.chart;
    TFastLineSeries* series = filled.series;
    const int framesBefore = chart.FramesDrawn();
    const PointTree::Reads before = series->Points().ReadsSoFar();
    for (std::size_t i = 0; i < 100; ++i) {
        const PointTree::Point inside = series->Points().At(Count / 100 * i + 7);
        series->AddXY(inside.x, inside.y, "", core::NoPointColor);
    }
    chart.grab();
    const PointTree::Reads after = series->Points().ReadsSoFar();
    EXPECT_EQ(chart.FramesDrawn(), framesBefore + 1);
    EXPECT_EQ(after.points, before.points);
    EXPECT_EQ(after.summaries, before.summaries);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         EveryPattern,
                         ::testing::Values(PatternCase{"Appended", Pattern::Appended, false},
                                           PatternCase{"PlotRuns", Pattern::PlotRuns, true},
                                           PatternCase{"ShuffledX", Pattern::ShuffledX, true},
                                           PatternCase{"RandomY", Pattern::RandomY, true}),
                         [](const ::testing::TestParamInfo<PatternCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
