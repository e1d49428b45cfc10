// The chart on two screens of different pixel ratios, in one process: a
// window moved to the other screen must draw for that screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

// The window's red line, on a screen of the test's choice.
struct Chart {
    enum Showing { Shown, Hidden };
    TChart chart;

    Chart(QScreen* screen, QSize size, Showing showing) {
        auto* red = new TFastLineSeries(&chart);
        red->SetSeriesColor(Qt::red);
        chart.SetTitle(QStringLiteral("y=x,y=2xのグラフ"));
        chart.SetLegendVisible(false);
        for (int i = 1; i <= 100; ++i) red->AddXY(i, i, "", core::NoPointColor);
        chart.resize(size);
        MoveTo(screen);
        if (showing == Hidden) return;
        chart.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
    }
    // As a user moves a window: onto the other screen's area.
    void MoveTo(QScreen* screen) {
        chart.setScreen(screen);
        chart.move(screen->geometry().topLeft() + QPoint(100, 100));
    }
    QImage Grab() { return chart.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The screens the test runs on, found by their names.
struct Screens {
    QScreen* plain = nullptr;
    QScreen* dense = nullptr;  // of a higher pixel ratio

    Screens() {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == QLatin1String("plain")) plain = screen;
            if (screen->name() == QLatin1String("dense")) dense = screen;
        }
    }
    bool Differ() const {
        return plain != nullptr && dense != nullptr && dense->devicePixelRatio() > plain->devicePixelRatio();
    }
};

TEST(PixelRatio, ChartMovedToAScreenOfAnotherRatioDrawsForIt) {
    const Screens screens;
    ASSERT_TRUE(screens.Differ()) << "run on the screens \"plain\" and \"dense\", the second of a higher ratio";
    // There and back: the window keeps its device pixels as it moves.
    const QSize devicePixels(400, 300);
    Chart moved(screens.plain, devicePixels / screens.plain->devicePixelRatio(), Chart::Shown);
    moved.Grab();
    for (QScreen* screen : {screens.dense, screens.plain}) {
        SCOPED_TRACE(screen->name().toStdString());
        moved.MoveTo(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const qreal ratio = moved.chart.devicePixelRatioF();
            return ratio == screen->devicePixelRatio() && (QSizeF(moved.chart.size()) * ratio).toSize() == devicePixels;
        }));
        Chart made(screen, moved.chart.size(), Chart::Shown);
        EXPECT_EQ(moved.Grab(), made.Grab());
    }
}

// A chart that is not shown paints only when its picture is taken, so
// nothing paints between a change of ratio and one of size: the same device
// pixels must not keep the picture of the other ratio.
TEST(PixelRatio, PictureOfTheSameDevicePixelsAtAnotherRatioIsDrawnAnew) {
    const Screens screens;
    ASSERT_TRUE(screens.Differ()) << "run on the screens \"plain\" and \"dense\", the second of a higher ratio";
    const qreal ratio = screens.dense->devicePixelRatio() / screens.plain->devicePixelRatio();
    const QSize large(400, 300);
    const QSize small = (QSizeF(large) / ratio).toSize();
    Chart chart(screens.plain, large, Chart::Hidden);
    chart.Grab();
    chart.MoveTo(screens.dense);
    chart.chart.resize(small);
    EXPECT_EQ(chart.Grab(), Chart(screens.dense, small, Chart::Hidden).Grab());
    chart.MoveTo(screens.plain);
    chart.chart.resize(large);
    EXPECT_EQ(chart.Grab(), Chart(screens.plain, large, Chart::Hidden).Grab());
}

}  // namespace
