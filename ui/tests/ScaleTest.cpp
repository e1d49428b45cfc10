// The window on a 1280 x 1024 screen at the scale factor QT_SCALE_FACTOR sets
// (1, 1.5 and 2, one run each): whole on its screen, lines and ticks as thick
// as unscaled, in device-independent pixels.
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <string>
#include <vector>

#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"
#include "ui/tests/RenderedPixels.h"
#include "ui/tests/WindowFixture.h"

using rendered_pixels::FindFrame;
using rendered_pixels::MostCommonColor;

namespace {

const QPoint Designed(192, 107);

double RequestedScale() {
    bool ok = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? scale : 1.0;
}

// Lengths of the runs of pixels other than `face` down one column, between two rows.
std::vector<int> RunsDown(const QImage& image, int x, int top, int bottom, QRgb face) {
    std::vector<int> runs;
    int run = 0;
    for (int y = top; y <= bottom; ++y) {
        if (image.pixel(x, y) != face) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run > 0) runs.push_back(run);
    return runs;
}

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

}  // namespace

TEST_F(WindowTest, ScreenIsScaledAsRequested) {
    const double scale = RequestedScale();
    EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), scale);
    const QSizeF device = QSizeF(window->screen()->geometry().size()) * scale;
    EXPECT_NEAR(device.width(), 1280, scale);
    EXPECT_NEAR(device.height(), 1024, scale);
}

TEST_F(WindowTest, WholeWindowIsOnItsScreenAtTheDesignedPlaceWhereItFits) {
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    RecordProperty("available", Text(available));
    RecordProperty("frame", Text(frame));
    EXPECT_TRUE(available.contains(frame)) << Text(frame) << " on " << Text(available);

    // Each edge the designed place would cross, the window just touches.
    const bool rightFits = Designed.x() + frame.width() <= available.x() + available.width();
    const bool bottomFits = Designed.y() + frame.height() <= available.y() + available.height();
    EXPECT_EQ(frame.x(), rightFits ? Designed.x() : available.right() - frame.width() + 1);
    EXPECT_EQ(frame.y(), bottomFits ? Designed.y() : available.bottom() - frame.height() + 1);
    if (RequestedScale() >= 2) {
        EXPECT_FALSE(rightFits) << "at this scale the designed place reaches past the right edge";
    } else {
        EXPECT_TRUE(rightFits && bottomFits);
    }
}

TEST_F(WindowTest, LinesAndTicksAreOneDeviceIndependentPixelWide) {
    const double scale = RequestedScale();
    Click(window->Button1);
    const QImage chart = window->Chart1->grab().toImage();  // in device pixels
    const QRgb face = MostCommonColor(chart, chart.rect()).rgb();
    const QRect frame = FindFrame(chart, face);
    ASSERT_FALSE(frame.isNull());

    // The frame's top edge.
    const int edge = rendered_pixels::TopEdgeThickness(chart, frame, face);
    RecordProperty("frame edge", edge);
    EXPECT_LE(std::abs(edge - scale), 0.5) << edge << " rows";

    // The Y tick marks, just left of the frame.
    const std::vector<int> ticks =
        RunsDown(chart, frame.left() - static_cast<int>(std::lround(2 * scale)), frame.top(), frame.bottom(), face);
    ASSERT_GE(ticks.size(), 3u);
    for (const int tick : ticks) EXPECT_LE(std::abs(tick - scale), 0.5) << tick << " rows";

    // The series: on average about as many pixels per column as the scale
    // (more where they slope), never a hairline.
    for (TFastLineSeries* series : {window->Series1, window->Series2}) {
        int pixels = 0, columns = 0;
        for (int x = frame.left() + 2; x < frame.right() - 1; ++x) {
            int here = 0;
            for (int y = frame.top() + 2; y < frame.bottom() - 1; ++y)
                here += chart.pixel(x, y) == series->SeriesColor().rgb() ? 1 : 0;
            pixels += here;
            columns += here > 0 ? 1 : 0;
        }
        ASSERT_GT(columns, chart.width() / 2);
        const double perColumn = static_cast<double>(pixels) / columns;
        RecordProperty(series->objectName().toStdString() + " per column", std::to_string(perColumn));
        EXPECT_GE(perColumn, 0.9 * scale) << series->objectName().toStdString();
        EXPECT_LE(perColumn, 1.6 * scale) << series->objectName().toStdString();
    }
}
