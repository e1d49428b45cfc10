// What the window draws after "実行": the two lines and the Japanese labels.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <map>

#include "ui/chart/TChart.h"
#include "ui/tests/WindowFixture.h"

namespace {

bool IsRed(QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }
bool IsGreen(QColor c) { return c.green() > 90 && c.red() < 70 && c.blue() < 70; }

// For each column of `image`, the mean row of the pixels `matches` picks.
template <class Match>
std::map<int, double> MeanRowByColumn(const QImage& image, Match matches) {
    std::map<int, double> rows;
    for (int x = 0; x < image.width(); ++x) {
        int sum = 0, count = 0;
        for (int y = 0; y < image.height(); ++y) {
            if (matches(image.pixelColor(x, y))) {
                sum += y;
                ++count;
            }
        }
        if (count > 0) rows[x] = static_cast<double>(sum) / count;
    }
    return rows;
}

// For each column of `image`, how many rows lie from the first to the last
// pixel that `matches` picks.
template <class Match>
std::map<int, int> RowSpanByColumn(const QImage& image, Match matches) {
    std::map<int, int> spans;
    for (int x = 0; x < image.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (matches(image.pixelColor(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top >= 0) spans[x] = bottom - top + 1;
    }
    return spans;
}

int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    return dark;
}

}  // namespace

TEST_F(WindowTest, ExecuteDrawsARedAndAGreenLineInThePlotArea) {
    const QImage empty = window->Chart1->grab().toImage();
    EXPECT_TRUE(MeanRowByColumn(empty, IsRed).empty());

    Click(window->Button1);
    const QImage chart = window->Chart1->grab().toImage();
    const auto red = MeanRowByColumn(chart, IsRed);
    const auto green = MeanRowByColumn(chart, IsGreen);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(green.empty());

    // Both lines cross most of the chart's width, rising to the right.
    EXPECT_GT(red.rbegin()->first - red.begin()->first, chart.width() / 2);
    EXPECT_GT(green.rbegin()->first - green.begin()->first, chart.width() / 2);
    EXPECT_LT(red.rbegin()->second, red.begin()->second - chart.height() / 4.0);
    EXPECT_LT(green.rbegin()->second, green.begin()->second - chart.height() / 2.0);

    // y = 2x stands above y = x on the right, where they are far apart.
    const int right = std::min(red.rbegin()->first, green.rbegin()->first);
    ASSERT_TRUE(red.count(right) && green.count(right));
    EXPECT_LT(green.at(right), red.at(right) - chart.height() / 5.0);

    // Nothing red or green outside the chart.
    const QImage whole = window->grab().toImage();
    const QRect chartArea = window->Chart1->geometry().translated(window->centralWidget()->pos());
    for (const auto& [x, row] : MeanRowByColumn(whole, IsRed))
        EXPECT_TRUE(chartArea.contains(x, static_cast<int>(row))) << x << "," << row;
}

TEST_F(WindowTest, ChartDrawsThinLinesInTheDesignedColorsAndNoLegend) {
    Click(window->Button1);
    const QImage chart = window->Chart1->grab().toImage();
    const QColor clRed(255, 0, 0);
    const QColor clGreen(0, 128, 0);
    int rightmost = 0;
    for (const QColor& color : {clRed, clGreen}) {
        SCOPED_TRACE(color.name().toStdString());
        const auto rows = RowSpanByColumn(chart, [&](QColor c) { return c == color; });
        ASSERT_GT(rows.size(), static_cast<std::size_t>(chart.width() / 2));
        // A flat chart draws each line as a thin stroke; a 3-D one would give it depth.
        for (const auto& [x, span] : rows) EXPECT_LE(span, 3) << "column " << x;
        rightmost = std::max(rightmost, rows.rbegin()->first);
    }
    // With no legend to make room for, the lines run on to the right edge.
    EXPECT_GT(rightmost, chart.width() - 40);
}

TEST_F(WindowTest, JapaneseLabelsAreDrawn) {
    for (QWidget* widget : std::initializer_list<QWidget*>{window->Label1, window->Label2}) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_GT(DarkPixels(widget->grab().toImage()), 20);
    }
}
