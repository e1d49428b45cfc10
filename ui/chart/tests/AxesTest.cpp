// The axes as the user sees them: the frame, the tick marks and the labels,
// read back from the chart's picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

// Nothing is drawn this close to the chart's edges.
constexpr int Margin = 8;
// Labels stand this far clear of their tick marks.
constexpr int LabelRoom = 2;
// The raised bevel around the chart's panel.
constexpr int Bevel = 1;
// The axes' lines, on the plot's left and bottom.
constexpr int AxisWidth = 2;

// Runs of ink (anything but the face) along one direction, as [first, last].
using Runs = std::vector<std::pair<int, int>>;

// What the picture shows of the axes. The frame and the tick marks are
// solid runs of the axis colour; the labels are the ink beyond the marks.
struct DrawnAxes {
    QRect frame;              // the frame's outer lines
    std::vector<int> xTicks;  // columns of the labelled marks under the frame
    std::vector<int> yTicks;  // rows of the labelled marks left of it
    int xTickLength = 0;      // how far they stand out of the frame
    int yTickLength = 0;
    // Every mark, the shorter ones between the labelled ones too: where, how long.
    std::vector<std::pair<int, int>> xMarks, yMarks;
    Runs xLabels;  // columns of each label under the marks, left to right
    Runs yLabels;  // rows of each label left of the marks, top to bottom
};

bool LongRun(const QImage& image, int line, bool row, QRgb colour, int length) {
    int run = 0;
    const int end = row ? image.width() : image.height();
    for (int i = 0; i < end; ++i) {
        run = (row ? image.pixel(i, line) : image.pixel(line, i)) == colour ? run + 1 : 0;
        if (run >= length) return true;
    }
    return false;
}

int RunFrom(const QImage& image, QPoint start, QPoint step, QRgb colour) {
    int length = 0;
    for (QPoint p = start; image.valid(p) && image.pixel(p) == colour; p += step) ++length;
    return length;
}

// Groups the lines (columns or rows) of a region that hold ink into runs;
// a gap of fewer than `joined` blank lines stays inside one run.
Runs InkRuns(const QImage& image, const QRect& region, bool columns, QRgb face, int joined) {
    const QRect inside = region & image.rect().adjusted(Bevel, Bevel, -Bevel, -Bevel);
    Runs runs;
    const int first = columns ? inside.left() : inside.top();
    const int last = columns ? inside.right() : inside.bottom();
    for (int line = first; line <= last; ++line) {
        bool ink = false;
        for (int across = columns ? inside.top() : inside.left();
             !ink && across <= (columns ? inside.bottom() : inside.right());
             ++across)
            ink = image.pixel(columns ? QPoint(line, across) : QPoint(across, line)) != face;
        if (!ink) continue;
        if (!runs.empty() && line - runs.back().second <= joined)
            runs.back().second = line;
        else
            runs.emplace_back(line, line);
    }
    return runs;
}

DrawnAxes ReadAxes(const QImage& image, QRgb face, QRgb axis) {
    DrawnAxes axes;
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < image.height(); ++y)
        if (LongRun(image, y, true, axis, image.width() / 3)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    for (int x = 0; x < image.width(); ++x)
        if (LongRun(image, x, false, axis, image.height() / 3)) {
            left = left < 0 ? x : left;
            right = x;
        }
    if (top < 0 || left < 0) return axes;
    axes.frame = QRect(QPoint(left, top), QPoint(right, bottom));
    for (int x = left; x <= right; ++x)
        if (const int length = RunFrom(image, {x, bottom + 1}, {0, 1}, axis); length > 0) {
            axes.xMarks.emplace_back(x, length);
            axes.xTickLength = std::max(axes.xTickLength, length);
        }
    for (int y = top; y <= bottom; ++y)
        if (const int length = RunFrom(image, {left - 1, y}, {-1, 0}, axis); length > 0) {
            axes.yMarks.emplace_back(y, length);
            axes.yTickLength = std::max(axes.yTickLength, length);
        }
    for (const auto& [x, length] : axes.xMarks)
        if (length == axes.xTickLength) axes.xTicks.push_back(x);
    for (const auto& [y, length] : axes.yMarks)
        if (length == axes.yTickLength) axes.yTicks.push_back(y);
    // Below the marks and the room after them; left of them likewise, above the X labels.
    const int labelsTop = bottom + axes.xTickLength + LabelRoom + 1;
    axes.xLabels = InkRuns(image, QRect(0, labelsTop, image.width(), image.height() - labelsTop), true, face, 5);
    const int labelsRight = left - axes.yTickLength - LabelRoom - 1;
    axes.yLabels = InkRuns(image, QRect(QPoint(0, top - Margin), QPoint(labelsRight, labelsTop - 1)), false, face, 3);
    return axes;
}

std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

struct AxesCase {
    const char* name;
    QSize size;
    double xLow, xHigh, yLow, yHigh;
    bool tickAtEveryEnd;  // each end of both axes is a round value, which gets its tick
};

void PrintTo(const AxesCase& c, std::ostream* out) { *out << c.name; }

class Axes : public ::testing::TestWithParam<AxesCase> {};

TEST_P(Axes, LabelsStandByTheirTicksInsideTheChart) {
    const AxesCase& c = GetParam();
    TChart chart;
    auto* red = new TFastLineSeries(&chart);
    auto* green = new TFastLineSeries(&chart);
    chart.resize(c.size);
    chart.SetTitle(QStringLiteral("y=x,y=2xのグラフ"));
    chart.SetLegendVisible(false);
    red->SetSeriesColor(Qt::red);
    green->SetSeriesColor(Qt::green);
    red->AddXY(c.xLow, c.yLow, "", core::NoPointColor);
    red->AddXY(c.xHigh, (c.yLow + c.yHigh) / 2, "", core::NoPointColor);
    green->AddXY(c.xLow, c.yLow, "", core::NoPointColor);
    green->AddXY(c.xHigh, c.yHigh, "", core::NoPointColor);
    const QImage image = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString folder = qEnvironmentVariable("ASL_SAVE_PICTURES"); !folder.isEmpty())
        image.save(folder + QStringLiteral("/axes-") + QLatin1String(c.name) + QStringLiteral(".png"));

    const QRgb face = image.pixel(Bevel, Bevel);
    const QRgb axis = QColor(Qt::black).rgb();
    const DrawnAxes axes = ReadAxes(image, face, axis);
    ASSERT_FALSE(axes.frame.isNull());
    ASSERT_GE(axes.xTicks.size(), 2u);
    ASSERT_GE(axes.yTicks.size(), 2u);

    // Everything, labels included, is whole inside the chart with room around it.
    const QRect inside = image.rect().adjusted(Margin, Margin, -Margin, -Margin);
    const QRect withinBevel = image.rect().adjusted(Bevel, Bevel, -Bevel, -Bevel);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (withinBevel.contains(x, y) && !inside.contains(x, y)) {
                ASSERT_EQ(image.pixel(x, y), face) << "ink at " << Where(x, y) << " in the chart's margin";
            }

    // Between the frame and the labels: the marks, then nothing. The room
    // runs from `roomLeft` to the Y marks and from the X marks to `roomBottom`.
    const QRect frame = axes.frame;
    const int roomLeft = frame.left() - axes.yTickLength - LabelRoom;
    const int roomBottom = frame.bottom() + axes.xTickLength + LabelRoom;
    for (int y = frame.bottom() + 1; y <= roomBottom; ++y)
        for (int x = roomLeft; x < image.width() - Bevel; ++x) {
            const bool mark = std::any_of(axes.xMarks.begin(), axes.xMarks.end(), [&](const auto& m) {
                return m.first == x && y <= frame.bottom() + m.second;
            });
            ASSERT_EQ(image.pixel(x, y), mark ? axis : face) << "under the X marks at " << Where(x, y);
        }
    for (int x = roomLeft; x < frame.left(); ++x)
        for (int y = frame.top() - Margin; y <= roomBottom; ++y) {
            const bool mark = std::any_of(axes.yMarks.begin(), axes.yMarks.end(), [&](const auto& m) {
                return m.first == y && x >= frame.left() - m.second;
            });
            ASSERT_EQ(image.pixel(x, y), mark ? axis : face) << "beside the Y marks at " << Where(x, y);
        }

    // One label to each mark, centred on it.
    ASSERT_EQ(axes.xLabels.size(), axes.xTicks.size());
    for (std::size_t i = 0; i < axes.xTicks.size(); ++i)
        EXPECT_LE(std::abs(axes.xLabels[i].first + axes.xLabels[i].second - 2 * axes.xTicks[i]), 4)
            << "X label " << i << " at " << axes.xLabels[i].first << "-" << axes.xLabels[i].second << ", its mark at "
            << axes.xTicks[i];
    ASSERT_EQ(axes.yLabels.size(), axes.yTicks.size());
    for (std::size_t i = 0; i < axes.yTicks.size(); ++i)
        EXPECT_LE(std::abs(axes.yLabels[i].first + axes.yLabels[i].second - 2 * axes.yTicks[i]), 4)
            << "Y label " << i << " at " << axes.yLabels[i].first << "-" << axes.yLabels[i].second << ", its mark at "
            << axes.yTicks[i];

    // Low X values map to the inner line of the Y axis, which is two pixels
    // wide, and low Y values to the frame's top line; high ones one pixel
    // inside its right line and the X axis.
    if (c.tickAtEveryEnd) {
        EXPECT_EQ(axes.xTicks.front(), frame.left() + AxisWidth - 1);
        EXPECT_EQ(axes.xTicks.back(), frame.right() - 1);
        EXPECT_EQ(axes.yTicks.front(), frame.top());
        EXPECT_EQ(axes.yTicks.back(), frame.bottom() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         Axes,
                         ::testing::Values(AxesCase{"TheWindowsLines", {417, 377}, 1, 100, 1, 200, false},
                                           AxesCase{"RoundEnds", {417, 377}, 0, 100, -50, 250, true},
                                           // Ticks that need a little slack to land on the ends.
                                           AxesCase{"HundredthsAtTheEnds", {417, 377}, 0.07, 0.12, 0.07, 0.12, true},
                                           AxesCase{
                                               "WideLabels", {417, 377}, -123456.5, 9876543, -1.5e-4, 4.5e-4, false},
                                           AxesCase{"Small", {200, 150}, 0, 10, 0, 10, true}),
                         [](const ::testing::TestParamInfo<AxesCase>& param) { return std::string(param.param.name); });

}  // namespace
