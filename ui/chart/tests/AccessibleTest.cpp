/*
 * Checks the Japanese text that describes a chart to assistive technology: the color words, one
 * sentence per line with its point count and finite ranges, and a leading sentence for the visible
 * range. The tests build a real TChart, add points through its series and compare whole strings,
 * so wording, punctuation and order are all fixed here. One test also reads the text back through
 * Qt's accessibility interface, to show that a screen reader gets the same description.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "ui/chart/ChartAccessible.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

// Readable test output for Qt strings.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct ColorCase {
    QColor color;
    const char16_t* name;
};

TEST(ChartAccessible, LinesAreNamedByTheirColor) {
    // Shades share a word, so blue and dark blue give the same one. The last row has a hue of
    // about 352 degrees: red must be recognized on both sides of the point where the hue circle
    // wraps from 360 to 0.
    const ColorCase cases[] = {
        {Qt::red, u"赤い"},
        {QColor(0x00, 0x80, 0x00), u"緑の"},
        {Qt::darkGreen, u"緑の"},
        {Qt::yellow, u"黄色い"},
        {Qt::blue, u"青い"},
        {Qt::darkBlue, u"青い"},
        {Qt::white, u"白い"},
        {Qt::black, u"黒い"},
        {Qt::gray, u"灰色の"},
        {Qt::magenta, u"紫の"},
        {Qt::darkCyan, u"水色の"},
        {QColor(0xff, 0x80, 0x00), u"橙色の"},
        {QColor(0xff, 0x00, 0x20), u"赤い"},
    };
    for (const ColorCase& c : cases)
        EXPECT_EQ(chart::accessible::ColorName(c.color), QString::fromUtf16(c.name)) << c.color.name().toStdString();
}

struct DescriptionCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<double, double>> points;
    const char16_t* line;  // how the red line is described
};

class Described : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(Described, ByCountAndRanges) {
    TChart chart;
    auto* red = new TFastLineSeries(&chart);
    red->SetSeriesColor(Qt::red);
    // NoPointColor gives the point no color of its own; the expected word comes from the series
    // color set above.
    for (const auto& [x, y] : GetParam().points) red->AddXY(x, y, "", core::NoPointColor);
    EXPECT_EQ(chart::accessible::Description(chart), QString::fromUtf16(GetParam().line));
}

// The count takes in every point, but the ranges only those whose X and Y are both finite. In
// NonFiniteLeftOut the point (0, NaN) is counted, giving 3, yet X starts at 1 because the whole
// point is left out, not just its Y. A range with equal ends is written as a single number, as in
// One.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Described,
    ::testing::Values(
        DescriptionCase{"None", {}, u"赤い線: 点なし。"},
        DescriptionCase{"One", {{5, -2.5}}, u"赤い線: 1 点、X 5、Y -2.5。"},
        DescriptionCase{"Unordered", {{3, 9}, {-1, 0.125}, {2, 1e300}}, u"赤い線: 3 点、X -1〜3、Y 0.125〜1e+300。"},
        DescriptionCase{"NonFiniteLeftOut", {{0, NaN}, {1, 4}, {2, 8}}, u"赤い線: 3 点、X 1〜2、Y 4〜8。"},
        DescriptionCase{"NothingFinite", {{NaN, NaN}}, u"赤い線: 1 点、有限の値なし。"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& param) { return std::string(param.param.name); });

TEST(ChartAccessible, ChartWithoutLinesSaysSoAndTwoLinesComeInListOrder) {
    TChart chart;
    chart.SetTitle(QStringLiteral("タイトル"));
    EXPECT_EQ(chart::accessible::Description(chart), QStringLiteral("線なし。"));
    auto* red = new TFastLineSeries(&chart);
    auto* green = new TFastLineSeries(&chart);
    red->SetSeriesColor(Qt::red);
    green->SetSeriesColor(QColor(0x00, 0x80, 0x00));
    green->AddXY(1, 2, "", core::NoPointColor);
    // A line without points still gets its sentence, and red comes first because it was created
    // first, although only green has data.
    EXPECT_EQ(chart::accessible::Description(chart), QStringLiteral("赤い線: 点なし。緑の線: 1 点、X 1、Y 2。"));

    // Qt keeps and frees this interface, so the test must not delete it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("タイトル"));
    EXPECT_EQ(face->text(QAccessible::Description), chart::accessible::Description(chart));
    chart.setAccessibleName(QStringLiteral("別の名前"));  // set on the widget, it wins
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("別の名前"));
}

// A zoom or a scroll shows a part of the lines: the description says which.
// (That assistive technology hears of each change is checked through AT-SPI.)
TEST(ChartAccessible, VisibleRangeIsDescribedWhenZoomedOrScrolled) {
    TChart chart;
    auto* red = new TFastLineSeries(&chart);
    red->SetSeriesColor(Qt::red);
    for (int i = 1; i <= 100; ++i) red->AddXY(i, i, "", core::NoPointColor);
    const QString lines = QStringLiteral("赤い線: 100 点、X 1〜100、Y 1〜100。");
    // Between's results are unwrapped without a check, so pass only ranges it accepts, the low end
    // first.
    const auto view = [](double x0, double x1, double y0, double y1) {
        return chart::ChartView{*chart::AxisScale::Between(x0, x1), *chart::AxisScale::Between(y0, y1)};
    };
    // Fixed here so that the expected separators don't depend on the machine's locale.
    chart.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    chart.SetView(view(20, 40, 10, 80));
    EXPECT_EQ(chart::accessible::Description(chart), QStringLiteral("表示範囲 X 20〜40、Y 10〜80。") + lines);
    chart.SetView(view(1250.5, 1300, -0.25, 1.0 / 3));
    // Changed after the view was set: the text is formatted when asked for, with the locale of
    // that moment. German swaps the separators, and 1/3 is cut to three decimals, 0,333.
    chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(chart::accessible::Description(chart),
              QStringLiteral("表示範囲 X 1.250,5〜1.300、Y -0,25〜0,333。") + lines);
    // Ends closer than three decimals tell apart keep the digits to do so.
    chart.SetView(view(1e8, 1e8 + 1e-5, 0, 1));
    chart.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // With three decimals both ends would read 100,000,000, so the upper one is given the five it
    // needs.
    EXPECT_EQ(chart::accessible::Description(chart),
              QStringLiteral("表示範囲 X 100,000,000〜100,000,000.00001、Y 0〜1。") + lines);
    chart.SetView(std::nullopt);
    EXPECT_EQ(chart::accessible::Description(chart), lines);
}

}  // namespace
