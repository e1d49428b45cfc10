#pragma once

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QtGlobal>

// The chart's designed colours and line width, and the face they are drawn on.
namespace chart::colors {

// Lines and ticks are one pixel wide as designed: device-independent pixels,
// so a scaled screen draws them as thick as they look unscaled.
inline constexpr qreal LineWidth = 1.0;
// The axis lines along the plot's left and bottom.
inline constexpr int AxisWidth = 2;

// WCAG 2 contrast: texts need 4.5:1 against what lies behind them, lines 3:1.
inline constexpr double TextContrast = 4.5;
inline constexpr double LineContrast = 3.0;

double RelativeLuminance(const QColor& color);
double ContrastRatio(const QColor& a, const QColor& b);

// What the chart paints its face, texts and lines with.
struct Ink {
    QBrush face;
    QColor title;
    QColor axis;  // frame, tick marks and labels
    QColor grid;
    QColor bevelLight;  // the raised edge around the chart: top and left
    QColor bevelDark;   // bottom and right

    bool operator==(const Ink&) const = default;
};

// The designed look on the palette's window colour where the designed texts
// stay readable on it. Otherwise (a dark palette) the chart keeps its designed
// colours on the designed light face instead of drawing black on near-black,
// with a grid dark enough for that face.
Ink InkFor(const QPalette& palette);

}  // namespace chart::colors
