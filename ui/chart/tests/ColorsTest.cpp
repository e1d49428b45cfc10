/*
 * Checks the contrast formula against known ratios, then uses it to test the colors InkFor picks
 * for a light and a dark palette. The second test relies on the first, since its thresholds mean
 * nothing if the formula is off.
 */
#include <gtest/gtest.h>

#include <QPalette>

#include "ui/chart/ChartColors.h"

namespace {

using chart::colors::ContrastRatio;

struct ContrastCase {
    QColor a, b;
    double ratio;  // as WCAG 2 tools give it
};

TEST(ChartColors, ContrastRatioFollowsWcag2) {
    const ContrastCase cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
        {Qt::red, Qt::white, 4.0},
        {Qt::blue, Qt::white, 8.59},
        {QColor(0x00, 0x80, 0x00), Qt::white, 5.14},
        {QColor(0x80, 0x80, 0x80), QColor(0x35, 0x35, 0x35), 3.11},
    };
    for (const ContrastCase& c : cases) {
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: red on white is
        // 1.05 / 0.2626, about 4.0. The tolerance covers the table's rounding to two decimals.
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
        // Swapping the colors must change nothing, so callers needn't know which is lighter.
        EXPECT_DOUBLE_EQ(ContrastRatio(c.a, c.b), ContrastRatio(c.b, c.a));
    }
}

TEST(ChartColors, LightPaletteKeepsItsWindowADarkOneGetsTheDesignedFace) {
    const QPalette light(QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef));
    EXPECT_EQ(chart::colors::InkFor(light).face, light.window());
    EXPECT_EQ(chart::colors::InkFor(light).grid, QColor(Qt::gray));

    // QPalette takes the button color first, then the window color.
    const QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x32, 0x32, 0x32));
    const chart::colors::Ink ink = chart::colors::InkFor(dark);
    // Contrast is measured against the face InkFor returns, not the palette's window, because that
    // is what the chart is drawn on.
    const QColor face = ink.face.color();
    EXPECT_GE(ContrastRatio(ink.title, face), chart::colors::TextContrast);
    EXPECT_GE(ContrastRatio(ink.axis, face), chart::colors::TextContrast);
    EXPECT_GE(ContrastRatio(ink.grid, face), chart::colors::LineContrast);
    // The designed series colours stay readable on that face too.
    EXPECT_GE(ContrastRatio(Qt::red, face), chart::colors::LineContrast);
    EXPECT_GE(ContrastRatio(QColor(0x00, 0x80, 0x00), face), chart::colors::LineContrast);
}

}  // namespace
