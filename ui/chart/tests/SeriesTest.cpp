#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ui/chart/PointTree.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

struct Added {
    double x;
    double y;
};

std::vector<std::pair<double, double>> PointsOf(const TFastLineSeries& series) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < series.Count(); ++i) points.emplace_back(series.XValue(i), series.YValue(i));
    return points;
}

struct InsertionCase {
    const char* name;
    std::vector<Added> added;
    std::vector<int> positions;                       // returned by each AddXY
    std::vector<std::pair<double, double>> expected;  // the list afterwards
};

// The row's name, so that the test names stay the same from build to build.
void PrintTo(const InsertionCase& c, std::ostream* out) { *out << c.name; }

class AscendingInsertion : public ::testing::TestWithParam<InsertionCase> {};

TEST_P(AscendingInsertion, KeepsXAscendingAndEqualXInTheOrderAdded) {
    TChart chart;
    TFastLineSeries series(&chart);
    std::vector<int> positions;
    for (const Added& point : GetParam().added)
        positions.push_back(series.AddXY(point.x, point.y, "", core::NoPointColor));
    EXPECT_EQ(positions, GetParam().positions);
    EXPECT_EQ(PointsOf(series), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    AscendingInsertion,
    ::testing::Values(
        InsertionCase{"Ascending", {{1, 10}, {2, 20}, {3, 30}}, {0, 1, 2}, {{1, 10}, {2, 20}, {3, 30}}},
        InsertionCase{"SmallerGoesInFront", {{5, 1}, {3, 2}, {1, 3}}, {0, 0, 0}, {{1, 3}, {3, 2}, {5, 1}}},
        InsertionCase{"BetweenTwo", {{1, 1}, {3, 3}, {2, 2}}, {0, 1, 1}, {{1, 1}, {2, 2}, {3, 3}}},
        InsertionCase{"EqualXAtEndKeepsOrder", {{1, 1}, {1, 2}, {1, 3}}, {0, 1, 2}, {{1, 1}, {1, 2}, {1, 3}}},
        InsertionCase{"EqualXInMiddleGoesAfterTheLastEqual",
                      {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {2, 3}},
                      {0, 1, 2, 2, 3},
                      {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}}},
        // A second 実行 without クリア: each X from the first run is followed by its repeat.
        InsertionCase{"TwoPlotRuns",
                      {{1, 1}, {2, 2}, {3, 3}, {1, 1}, {2, 2}, {3, 3}},
                      {0, 1, 2, 1, 3, 5},
                      {{1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {3, 3}}},
        // A load adds X = 0, 1, ... in front of what a plot left.
        InsertionCase{
            "LoadAfterPlot", {{1, 1}, {2, 2}, {0, 5}, {1, 6}}, {0, 1, 0, 2}, {{0, 5}, {1, 1}, {1, 6}, {2, 2}}},
        InsertionCase{"NegativeAndZero", {{0, 0}, {-1, 1}, {-0.0, 2}}, {0, 0, 2}, {{-1, 1}, {0, 0}, {0, 2}}}),
    [](const ::testing::TestParamInfo<InsertionCase>& param) { return std::string(param.param.name); });

// Enough points to fill several storage chunks, added in an order that
// inserts into the middle of full ones.
TEST(AscendingInsertion, StaysSortedAndStableAcrossManyInserts) {
    TChart chart;
    TFastLineSeries series(&chart);
    constexpr int Runs = 40;
    for (int run = 0; run < Runs; ++run)
        for (int x = 100; x >= 1; --x) series.AddXY(x % 7 == 0 ? x : 100 - x, run, "", core::NoPointColor);
    ASSERT_EQ(series.Count(), Runs * 100);
    for (int i = 1; i < series.Count(); ++i) {
        ASSERT_LE(series.XValue(i - 1), series.XValue(i)) << i;
        if (series.XValue(i - 1) == series.XValue(i)) {
            ASSERT_LE(series.YValue(i - 1), series.YValue(i)) << i;
        }
    }
}

// X drawn from a distribution, added one by one into many leaves, must land
// where inserting into a plain sorted list puts it: after its equal X.
struct Distribution {
    const char* name;
    std::function<double(std::mt19937_64&)> x;
};

void PrintTo(const Distribution& d, std::ostream* out) { *out << d.name; }

class InsertionPlace : public ::testing::TestWithParam<Distribution> {};

TEST_P(InsertionPlace, IsWhereASortedListPutsIt) {
    std::mt19937_64 random(11);
    chart::PointTree points;
    std::vector<double> sorted;
    for (int i = 0; i < 30'000; ++i) {
        const double x = GetParam().x(random);
        const auto expected = std::upper_bound(sorted.begin(), sorted.end(), x) - sorted.begin();
        sorted.insert(sorted.begin() + expected, x);
        ASSERT_EQ(points.Insert(x, i, "", core::NoPointColor), static_cast<std::size_t>(expected)) << i << " x=" << x;
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(points.At(i).x, sorted[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    InsertionPlace,
    ::testing::Values(
        Distribution{"Even", [](std::mt19937_64& r) { return std::uniform_real_distribution<double>(0, 1)(r); }},
        Distribution{"FewValues", [](std::mt19937_64& r) { return static_cast<double>(r() % 10); }},
        // Most X crowd at one end of every leaf.
        Distribution{"Skewed",
                     [](std::mt19937_64& r) { return std::pow(std::uniform_real_distribution<double>(0, 1)(r), 12); }},
        Distribution{"Descending", [i = 0.0](std::mt19937_64&) mutable { return i -= 1; }},
        Distribution{"HugeAndInfinite",
                     [](std::mt19937_64& r) {
                         constexpr double Inf = std::numeric_limits<double>::infinity();
                         constexpr double Ends[] = {-Inf, Inf, -1e308, 1e308};
                         return r() % 8 == 0 ? Ends[r() % 4] : 1e308 * std::uniform_real_distribution<double>(-1, 1)(r);
                     }}),
    [](const ::testing::TestParamInfo<Distribution>& param) { return std::string(param.param.name); });

// A NaN X orders with nothing, so no sorted list says where points go once
// one lies among the others; wherever an insertion says it put a point,
// there the point must be, also after later insertions and reads.
TEST(InsertionPlace, IsWherePointsAreWithNaNXAmongThem) {
    chart::PointTree points;
    std::vector<int> order;  // Y of the points, as the returned places say
    const auto insert = [&](double x) {
        const int id = static_cast<int>(order.size());
        const std::size_t place = points.Insert(x, id, "", core::NoPointColor);
        ASSERT_LE(place, order.size());
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(place), id);
    };
    for (int i = 0; i < 3000; ++i) insert(i);
    insert(std::numeric_limits<double>::quiet_NaN());
    for (int i = 3000; i < 6000; ++i) insert(i);
    std::mt19937_64 random(5);
    for (int i = 0; i < 30'000; ++i) {
        insert(std::uniform_real_distribution<double>(0, 6000)(random));
        if (i % 997 == 0) points.At(random() % points.Size());
    }
    ASSERT_EQ(points.Size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(points.At(i).y, order[i]) << i;
}

TEST(SeriesLists, LabelsAndColorsMoveWithTheirPoints) {
    TChart chart;
    TFastLineSeries series(&chart);
    series.AddXY(2, 20, "", core::NoPointColor);
    series.AddXY(3, 30, "three", 0x0000FFu);
    series.AddXY(1, 10, "one", core::NoPointColor);
    ASSERT_EQ(series.Count(), 3);
    EXPECT_EQ(series.Label(0), "one");
    EXPECT_EQ(series.Label(1), "");
    EXPECT_EQ(series.Label(2), "three");
    EXPECT_EQ(series.ColorValue(0), core::NoPointColor);
    EXPECT_EQ(series.ColorValue(2), 0x0000FFu);
}

TEST(SeriesLists, ClearEmptiesAllFourLists) {
    TChart chart;
    TFastLineSeries series(&chart);
    for (int i = 0; i < 3000; ++i)
        series.AddXY(i % 10, i, i % 2 ? "label" : "", i % 3 ? 0x00FF00u : core::NoPointColor);
    series.Clear();
    EXPECT_EQ(series.Count(), 0);
    EXPECT_THROW(series.XValue(0), std::out_of_range);
    // What comes after a clear starts from nothing: no label or colour is left behind.
    EXPECT_EQ(series.AddXY(5, 6, "", core::NoPointColor), 0);
    EXPECT_EQ(series.Count(), 1);
    EXPECT_EQ(series.Label(0), "");
    EXPECT_EQ(series.ColorValue(0), core::NoPointColor);
    EXPECT_EQ(PointsOf(series), (std::vector<std::pair<double, double>>{{5, 6}}));
}

TEST(SeriesList, SeriesJoinInCreationOrderAsChildrenOfTheChart) {
    TChart chart;
    auto* first = new TFastLineSeries(&chart);
    auto* second = new TFastLineSeries(&chart);
    ASSERT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.SeriesAt(0), first);
    EXPECT_EQ(chart.SeriesAt(1), second);
    EXPECT_EQ(&chart.Series(1), static_cast<core::ISeries*>(second));
    EXPECT_EQ(first->parent(), &chart);
    EXPECT_EQ(chart.SeriesAt(2), nullptr);
    EXPECT_THROW(chart.Series(2), std::out_of_range);
    delete first;
    ASSERT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.SeriesAt(0), second);
}

}  // namespace
