#pragma once

#include <QColor>
#include <QFont>
#include <QLocale>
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
    // Three unlabelled ticks between labelled ones, half as long: pixels.
    std::vector<int> xMinorTicks;
    std::vector<int> yMinorTicks;
    QRect legend;  // empty when there is no legend
};

// Labels follow `locale`'s separators.
ChartLayout LayOut(
    QSize size, const ChartLook& look, const AxisScale& x, const AxisScale& y, const QLocale& locale = QLocale());

// A plain number ("-1234.5", "1e+20") as the format #,##0.### shows it in
// `locale`: thousands grouped, the locale's separators and minus sign.
QString LocalNumber(const std::string& plain, const QLocale& locale);
// Any value in that format; past 10^15 with an exponent.
QString NumberText(double value, const QLocale& locale);

// Whether the parts besides the lines come out the same: the title, the
// axes with their grid and labels, and the legend. The lines' mapping may
// differ by less than a pixel.
bool SameBackdrop(const ChartLayout& a, const ChartLayout& b);

void DrawTitle(QPainter& painter, const ChartLayout& layout, const ChartLook& look);
// Grid, frame, axis lines, tick marks and labels.
void DrawAxes(QPainter& painter, const ChartLayout& layout, const ChartLook& look);
void DrawLegend(QPainter& painter, const ChartLayout& layout, const ChartLook& look);
// The raised one-pixel edge around a chart of `size`.
void DrawBevel(QPainter& painter, QSize size, const ChartLook& look);

}  // namespace chart
