/*
 * Checks how the chart words numbers, places axis labels and paints its frame. The number cases
 * feed a string and a double through two formatters and expect one text from both. The label tests
 * work on the geometry LayOut returns and paint nothing. The last test paints a real chart, then
 * calls LayOut with that chart's own size, fonts, mapping and locale, so that the computed tick
 * positions say which pixels of the picture to read.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <set>
#include <string>
#include <vector>

#include "ui/chart/ChartLayout.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

using namespace chart;  // the helpers under test

namespace {

// One number in both forms the formatters take: plain is already rounded and uses a dot whatever
// the locale, value is the raw double.
struct NumberCase {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    std::string plain;
    double value;
    QString text;  // of both the plain number and the value
};

// GoogleTest finds this by argument lookup; without it a failing case would be shown as the raw
// bytes of the struct.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class Numbers : public ::testing::TestWithParam<NumberCase> {};

// NumberText has to round by itself, 2.6666 to 2.667, while LocalNumber gets "2.667" and only
// swaps separators. Negative zero must lose its sign, and a number with an exponent keeps it:
// 2.5e20 in German is "2,5e+20".
TEST_P(Numbers, GroupThousandsWithTheLocalesSeparatorsAndShowAtMostThreeDecimals) {
    const NumberCase& c = GetParam();
    const QLocale locale(c.language, c.territory);
    EXPECT_EQ(LocalNumber(c.plain, locale), c.text);
    EXPECT_EQ(NumberText(c.value, locale), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    Numbers,
    ::testing::Values(
        NumberCase{"Thousand", QLocale::English, QLocale::UnitedStates, "1100", 1100, QStringLiteral("1,100")},
        NumberCase{"ThousandGerman", QLocale::German, QLocale::Germany, "1100", 1100, QStringLiteral("1.100")},
        NumberCase{"ThirdGerman", QLocale::German, QLocale::Germany, "0.333", 1.0 / 3, QStringLiteral("0,333")},
        NumberCase{"Third", QLocale::Japanese, QLocale::Japan, "0.333", 1.0 / 3, QStringLiteral("0.333")},
        NumberCase{"Small", QLocale::English, QLocale::UnitedStates, "999", 999, QStringLiteral("999")},
        NumberCase{"Negative",
                   QLocale::English,
                   QLocale::UnitedStates,
                   "-1234567.25",
                   -1234567.25,
                   QStringLiteral("-1,234,567.25")},
        NumberCase{"Zero", QLocale::English, QLocale::UnitedStates, "0", -0.0, QStringLiteral("0")},
        NumberCase{
            "RoundsToThreeDecimals", QLocale::English, QLocale::UnitedStates, "2.667", 2.6666, QStringLiteral("2.667")},
        NumberCase{"WithExponent", QLocale::German, QLocale::Germany, "2.5e+20", 2.5e20, QStringLiteral("2,5e+20")}),
    [](const ::testing::TestParamInfo<NumberCase>& param) { return std::string(param.param.name); });

// The default QFont and QPalette are the application's, so label widths vary with the machine;
// tests using this look must measure rather than expect fixed pixels.
ChartLook PlainLook() {
    return ChartLook{QStringLiteral("y=x,y=2xのグラフ"), QFont(), QFont(), {}, {}, colors::InkFor(QPalette())};
}

TEST(AxisLabels, FollowTheLocale) {
    const auto scale = AxisScale::Between(0, 5000);
    ASSERT_TRUE(scale);
    for (const auto& [locale, thousand] : {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "1,000"},
                                           std::pair{QLocale(QLocale::German, QLocale::Germany), "1.000"}}) {
        const ChartLayout layout = LayOut(QSize(417, 377), PlainLook(), *scale, *scale, locale);
        // Only the presence of the label for 1000 is asked, so a tick step of 500 or 1000 would
        // pass alike.
        std::set<QString> labels;
        for (const AxisTick& tick : layout.yTicks) labels.insert(tick.label);
        EXPECT_TRUE(labels.count(QString::fromLatin1(thousand))) << thousand;
    }
}

// At every zoom the labels differ from their neighbours and keep clear of them.
TEST(AxisLabels, NeverOverlapAndTellNeighboursApartAtAnyZoom) {
    struct Range {
        double low, high;
    };
    // The narrow ranges far from zero are the hard ones: around 1e8 a span of 1e-4 needs labels of
    // some 13 digits to differ, while neighbouring doubles there are about 1.5e-8 apart.
    for (const Range range : {Range{0, 100},
                              Range{1, 1.0001},
                              Range{1e8 - 5e-5, 1e8 + 5e-5},
                              Range{-3e14, 7e14},
                              Range{123456.789, 123456.790},
                              Range{-1e-9, 2e-9},
                              Range{5e7, 5e7 + 1e-4}}) {
        const auto scale = AxisScale::Between(range.low, range.high);
        ASSERT_TRUE(scale) << range.low;
        const ChartLook look = PlainLook();
        // Each axis zoomed in turn, the other at 0 to 100.
        for (const ChartLayout& layout :
             {LayOut(QSize(417, 377), look, *scale, AxisScale::Fit(true, 0, 100), QLocale(QLocale::English)),
              LayOut(QSize(417, 377), look, AxisScale::Fit(true, 0, 100), *scale, QLocale(QLocale::English))}) {
            ASSERT_TRUE(layout.plotFits);
            const int height = QFontMetrics(look.axisFont).height();
            // Two ticks are needed for the checks below to mean anything: with one, the neighbour
            // loops compare nothing, and with none, size() - 1 would wrap around.
            ASSERT_GE(layout.xTicks.size(), 2u) << range.low;
            ASSERT_GE(layout.yTicks.size(), 2u) << range.low;
            for (std::size_t i = 1; i < layout.xTicks.size(); ++i) {
                const AxisTick& a = layout.xTicks[i - 1];
                const AxisTick& b = layout.xTicks[i];
                EXPECT_NE(a.label, b.label) << range.low;
                // Takes each label as centred on its tick, with half its width rounded up. Labels
                // 31 wide at 100 and 140 reach to 116 and from 124, so they pass; touching edges
                // would fail.
                EXPECT_LT(a.pixel + (a.labelWidth + 1) / 2, b.pixel - (b.labelWidth + 1) / 2)
                    << a.label.toStdString() << " and " << b.label.toStdString();
            }
            for (std::size_t i = 1; i < layout.yTicks.size(); ++i) {
                EXPECT_NE(layout.yTicks[i - 1].label, layout.yTicks[i].label);
                // Pixel rows grow downwards while tick values grow upwards, so the earlier tick
                // has the larger pixel.
                EXPECT_GE(layout.yTicks[i - 1].pixel - layout.yTicks[i].pixel, height) << range.low;
            }
            // Three minor ticks between each two labelled ones, strictly between.
            EXPECT_EQ(layout.xMinorTicks.size(), 3 * (layout.xTicks.size() - 1));
            EXPECT_EQ(layout.yMinorTicks.size(), 3 * (layout.yTicks.size() - 1));
            for (std::size_t i = 0; i < layout.xMinorTicks.size(); ++i) {
                // Dividing by 3 gives the gap a minor tick belongs to: 0, 1 and 2 lie between
                // labelled ticks 0 and 1, and 3 starts the next gap.
                EXPECT_GT(layout.xMinorTicks[i], layout.xTicks[i / 3].pixel);
                EXPECT_LT(layout.xMinorTicks[i], layout.xTicks[i / 3 + 1].pixel);
            }
        }
    }
}

// The axis lines, the tick marks, minor ones half as long, and the panel's
// raised edge, as drawn.
TEST(ChartLook, AxisLinesTwoPixelsMinorTicksHalfAsLongRaisedEdge) {
    TChart chart;
    chart.resize(417, 377);
    chart.SetLegendVisible(false);
    auto* series = new TFastLineSeries(&chart);
    series->SetSeriesColor(Qt::red);
    for (int i = 1; i <= 100; ++i) series->AddXY(i, i, "", core::NoPointColor);
    // Format_RGB32 makes each pixel opaque, as QColor::rgb() is, so the two compare as plain
    // numbers.
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ChartLayout layout =
        LayOut(chart.size(),
               ChartLook{{}, chart.font(), chart.AxisFont(), {}, {}, colors::InkFor(chart.palette())},
               chart.Mapping().x,
               chart.Mapping().y,
               chart.locale());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 and + 2 for the line
    // below it, whereas on the left the line covers column left() itself.
    const QRect plot = chart.Mapping().plot.toRect();
    const QRgb axis = QColor(Qt::black).rgb();
    const QRgb face = chart.palette().color(QPalette::Window).rgb();
    // The second of three minor ticks, in the middle of the first gap and so away from both
    // labelled ticks.
    const int middle = layout.yMinorTicks[1];
    // Two columns of axis line left of the plot's inside, two rows below it.
    EXPECT_EQ(image.pixel(plot.left() - 1, middle), axis);
    EXPECT_EQ(image.pixel(plot.left(), middle), axis);
    EXPECT_EQ(image.pixel(layout.xMinorTicks[1], plot.bottom() + 1), axis);
    EXPECT_EQ(image.pixel(layout.xMinorTicks[1], plot.bottom() + 2), axis);
    EXPECT_NE(image.pixel(plot.left() + 1, middle), axis);
    EXPECT_NE(image.pixel(layout.xMinorTicks[1] + 1, plot.bottom()), axis);
    // Beyond the line: a labelled tick four pixels long, a minor one two.
    const auto runLeft = [&](int y) {
        // Starts at left() - 2, the first column past the two of the axis line, so the line's own
        // width is not counted. A labelled tick then covers left() - 2 to left() - 5.
        int run = 0;
        while (image.pixel(plot.left() - 2 - run, y) == axis) ++run;
        return run;
    };
    const auto runDown = [&](int x) {
        int run = 0;
        while (image.pixel(x, plot.bottom() + 3 + run) == axis) ++run;
        return run;
    };
    EXPECT_EQ(runLeft(layout.yTicks[1].pixel), 4);
    // Index 4 is the middle minor tick of the second gap, so the axis needs at least three
    // labelled ticks.
    EXPECT_EQ(runLeft(layout.yMinorTicks[4]), 2);
    EXPECT_EQ(runDown(layout.xTicks[1].pixel), 4);
    EXPECT_EQ(runDown(layout.xMinorTicks[4]), 2);
    // The row below the tick is background again, so the mark does not spread downwards.
    EXPECT_EQ(image.pixel(plot.left() - 2, layout.yMinorTicks[4] + 1), face);
    // Light along the top and left edge, dark along the bottom and right.
    const QRgb light = chart.palette().color(QPalette::Light).rgb();
    const QRgb dark = chart.palette().color(QPalette::Dark).rgb();
    // On a panel 417 by 377 the last column is 416 and the last row 376. The dark edges are probed
    // one pixel further along, which takes in the bottom right corner; the other three corners,
    // where light and dark meet or begin, are left out.
    for (const int x : {1, 200, 415}) {
        EXPECT_EQ(image.pixel(x, 0), light) << x;
        EXPECT_EQ(image.pixel(x + 1, 376), dark) << x;
    }
    for (const int y : {1, 200, 375}) {
        EXPECT_EQ(image.pixel(0, y), light) << y;
        EXPECT_EQ(image.pixel(416, y + 1), dark) << y;
    }
    // One pixel in from the corner the background starts, so the raised edge is a single pixel
    // thick.
    EXPECT_EQ(image.pixel(1, 1), face);
}

}  // namespace
