/*
 * Checks how AxisScale turns a data range into an axis: Fit chooses the ends, Ticks places round
 * values between them, ToPixel and ToPixelLinear map values to pixels, and Labels writes the ticks
 * as text. Each row of the table takes that path in order. The rows reach to the limits of double,
 * where differences overflow or vanish, so most checks are general properties, and exact labels
 * are compared only where a row lists them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "ui/chart/AxisScale.h"

using namespace chart;  // the helpers under test

namespace {

struct ScaleCase {
    const char* name;
    double min, max;
    int maxTicks;
    std::vector<std::string> labels;  // empty: only the general properties are checked
};

// The row's name, so that the test names stay the same from build to build.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class AxisScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(AxisScales, CoverTheDataWithRoundTicksInside) {
    const ScaleCase& c = GetParam();
    const AxisScale scale = AxisScale::Fit(true, c.min, c.max);
    ASSERT_TRUE(std::isfinite(scale.Low()) && std::isfinite(scale.High()));
    // Strictly less, even when the data is a single value: a range of no width would leave the
    // pixel mapping dividing by zero.
    EXPECT_LT(scale.Low(), scale.High());
    EXPECT_LE(scale.Low(), c.min);
    EXPECT_GE(scale.High(), c.max);

    const std::vector<double> ticks = scale.Ticks(c.maxTicks);
    ASSERT_FALSE(ticks.empty());
    // The wanted number is a guide, not a hard limit, since steps must be round: Tenths asks for 5
    // and gets 6.
    EXPECT_LE(ticks.size(), static_cast<std::size_t>(c.maxTicks) + 2);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i], scale.Low());
        EXPECT_LE(ticks[i], scale.High());
        if (i > 0) {
            // Fails if a step is too small to change the value. Near 1, doubles lie about 2.2e-16
            // apart, so BelowLabelPrecision has only about five steps in its whole range.
            EXPECT_LT(ticks[i - 1], ticks[i]);
        }
    }
    // Both ends land on the pixel run's ends, and so does everything between.
    EXPECT_NEAR(scale.ToPixel(scale.Low(), 10, 400), 10, 1e-6);
    // The last argument is a length, not an end: 10 + 400 = 410.
    EXPECT_NEAR(scale.ToPixel(scale.High(), 10, 400), 410, 1e-6);
    const AxisScale::Linear linear = scale.ToPixelLinear(10, 400);
    for (const double tick : ticks) {
        const double pixel = scale.ToPixel(tick, 10, 400);
        EXPECT_TRUE(pixel >= 10 - 1e-6 && pixel <= 410 + 1e-6) << tick;
        // The linear form may differ slightly from ToPixel, but by no more than a hundredth of a
        // pixel.
        EXPECT_NEAR(linear(tick), pixel, 0.01) << tick;
    }
    if (!c.labels.empty()) {
        EXPECT_EQ(AxisScale::Labels(ticks), c.labels);
    }
}

// In Plot the first tick is 20, not 0, because the axis is not stretched down to 0 for data that
// starts at 1. Largest and DoubleMax have finite ends whose difference overflows to infinity.
// FarFromZero needs all 13 digits, as shorter labels would make neighbouring ticks read the same.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    AxisScales,
    ::testing::Values(
        ScaleCase{"Plot", 1, 100, 5, {"20", "40", "60", "80", "100"}},
        ScaleCase{"PlotDouble", 2, 200, 10, {"20", "40", "60", "80", "100", "120", "140", "160", "180", "200"}},
        ScaleCase{"Halves", 0, 2, 4, {"0", "0.5", "1", "1.5", "2"}},
        ScaleCase{"Tenths", 0.2, 0.7, 5, {"0.2", "0.3", "0.4", "0.5", "0.6", "0.7"}},
        ScaleCase{"AroundZero", -3, 3, 6, {"-3", "-2", "-1", "0", "1", "2", "3"}},
        ScaleCase{"Large", 0, 5e15, 5, {"0", "1e+15", "2e+15", "3e+15", "4e+15", "5e+15"}},
        ScaleCase{"Largest", -1e308, 1e308, 4, {"-1e+308", "-5e+307", "0", "5e+307", "1e+308"}},
        ScaleCase{"DoubleMax", -DBL_MAX, DBL_MAX, 8, {}},
        ScaleCase{"Tiny", 1e-300, 2e-300, 5, {}},
        ScaleCase{"Denormal", 0, 1e-320, 5, {}},
        ScaleCase{"SmallestDenormal", 0, 5e-324, 5, {}},
        ScaleCase{"Equal", 5, 5, 5, {}},
        ScaleCase{"EqualZero", 0, 0, 5, {"-1", "-0.5", "0", "0.5", "1"}},
        ScaleCase{"EqualHuge", 1e308, 1e308, 5, {}},
        ScaleCase{"EqualMax", DBL_MAX, DBL_MAX, 5, {}},
        ScaleCase{"EqualNegativeDenormal", -1e-320, -1e-320, 5, {}},
        ScaleCase{"BelowLabelPrecision", 1, 1 + 1e-15, 5, {}},
        ScaleCase{
            "FarFromZero",
            1e12,
            1e12 + 10,
            5,
            {"1000000000000", "1000000000002", "1000000000004", "1000000000006", "1000000000008", "1000000000010"}},
        ScaleCase{"OneTick", 0, 1, 1, {}}),
    [](const ::testing::TestParamInfo<ScaleCase>& param) { return std::string(param.param.name); });

TEST(AxisScales, WithoutDataShowTheUnitRange) {
    // The flag says there is no data, so the zeros don't count as a value. With true, the same
    // zeros give ticks from -1 to 1, as in EqualZero.
    const AxisScale scale = AxisScale::Fit(false, 0, 0);
    EXPECT_EQ(scale.Low(), 0.0);
    EXPECT_EQ(scale.High(), 1.0);
}

}  // namespace
