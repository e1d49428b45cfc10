#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

#include "ui/chart/AxisScale.h"
#include "ui/chart/ChartColors.h"
#include "ui/chart/ReducedLine.h"

namespace chart {

// What the chart shows besides its lines.
struct ChartLook {
    QString title;
    QFont titleFont;
    QFont axisFont;
    std::vector<QString> legendNames;  // empty: no legend
    std::vector<QColor> legendColors;
    chart::colors::Ink ink;

    bool operator==(const ChartLook&) const = default;
};

struct AxisTick {
    int pixel;
    QString label;
    int labelWidth;

    bool operator==(const AxisTick&) const = default;
};

// Where the parts of the chart go, worked out from its size, its look and
// the ranges of its axes.
struct ChartLayout {
    QString titleText;  // one line, elided to fit
    QRect titleRect;
    bool plotFits = false;  // false: too small for a plot, only the title shows
    QRect plot;             // the frame runs along it, one pixel past its right and bottom
    PixelMapping mapping;   // values to pixels inside the plot
    std::vector<AxisTick> xTicks;
    std::vector<AxisTick> yTicks;
    QRect legend;  // empty when there is no legend
};

ChartLayout LayOut(QSize size, const ChartLook& look, const AxisScale& x, const AxisScale& y);

// Whether the parts besides the lines come out the same: the title, the
// axes with their grid and labels, and the legend. The lines' mapping may
// differ by less than a pixel.
bool SameBackdrop(const ChartLayout& a, const ChartLayout& b);

void DrawTitle(QPainter& painter, const ChartLayout& layout, const ChartLook& look);
// Grid, frame, tick marks and labels.
void DrawAxes(QPainter& painter, const ChartLayout& layout, const ChartLook& look);
void DrawLegend(QPainter& painter, const ChartLayout& layout, const ChartLook& look);

}  // namespace chart
