#include "ui/chart/ChartLayout.h"

#include <QFontMetrics>
#include <QLine>
#include <algorithm>
#include <cmath>

namespace chart {

namespace {

constexpr int Margin = 8;
constexpr int TickLength = 4;
constexpr int LegendSample = 20;

std::vector<AxisTick> Ticks(const AxisScale& scale,
                            const std::vector<double>& values,
                            double start,
                            double length,
                            const QFontMetrics& metrics) {
    const std::vector<std::string> labels = AxisScale::Labels(values);
    std::vector<AxisTick> ticks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString label = QString::fromStdString(labels[i]);
        const auto pixel = static_cast<int>(std::lround(scale.ToPixel(values[i], start, length)));
        ticks.push_back({pixel, label, metrics.horizontalAdvance(label)});
    }
    return ticks;
}

int LegendRowHeight(const QFontMetrics& metrics) { return metrics.height() + 2; }

}  // namespace

ChartLayout LayOut(QSize size, const ChartLook& look, const AxisScale& x, const AxisScale& y) {
    ChartLayout layout;
    const QFontMetrics titleMetrics(look.titleFont);
    const QFontMetrics axisMetrics(look.axisFont);

    int top = Margin;
    if (!look.title.isEmpty()) {
        QString line = look.title;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        layout.titleRect = QRect(Margin, top, size.width() - 2 * Margin, titleMetrics.height());
        layout.titleText = titleMetrics.elidedText(line, Qt::ElideRight, layout.titleRect.width());
        top = layout.titleRect.bottom() + 1 + Margin;
    }

    int legendWidth = 0;
    if (!look.legendNames.empty()) {
        int names = 0;
        for (const QString& name : look.legendNames) names = std::max(names, axisMetrics.horizontalAdvance(name));
        legendWidth = LegendSample + names + 2 * Margin;
    }

    const int labelHeight = axisMetrics.height();
    const int plotTop = top + labelHeight / 2;
    const int plotBottom = size.height() - 1 - Margin - labelHeight - TickLength;
    const int plotHeight = plotBottom - plotTop;
    const std::vector<double> yValues = y.Ticks(std::max(1, plotHeight / (2 * labelHeight)));
    // The plot's bottom does not depend on the labels' width: place Y ticks now.
    layout.yTicks = Ticks(y, yValues, plotBottom, -plotHeight, axisMetrics);
    int yLabelWidth = 0;
    for (const AxisTick& tick : layout.yTicks) yLabelWidth = std::max(yLabelWidth, tick.labelWidth);

    const int plotLeft = Margin + yLabelWidth + TickLength + 2;
    const int widestX =
        axisMetrics.horizontalAdvance(QString::fromStdString(AxisScale::Labels({x.Low(), x.High()}).back()));
    const int legendGap = legendWidth > 0 ? Margin + legendWidth : 0;
    const int plotRight = size.width() - 1 - Margin - legendGap - widestX / 2;
    const int plotWidth = plotRight - plotLeft;
    layout.plotFits = plotWidth >= 2 && plotHeight >= 2;
    if (!layout.plotFits) return layout;

    layout.plot = QRect(plotLeft, plotTop, plotWidth, plotHeight);
    layout.mapping = PixelMapping{x, y, QRectF(layout.plot)};
    const std::vector<double> xValues = x.Ticks(std::max(1, plotWidth / (widestX + 3 * Margin)));
    layout.xTicks = Ticks(x, xValues, plotLeft, plotWidth, axisMetrics);

    if (legendWidth > 0) {
        const int rows = static_cast<int>(look.legendNames.size());
        layout.legend = QRect(
            size.width() - Margin - legendWidth, plotTop, legendWidth, rows * LegendRowHeight(axisMetrics) + Margin);
    }
    return layout;
}

bool SameBackdrop(const ChartLayout& a, const ChartLayout& b) {
    return a.titleText == b.titleText && a.titleRect == b.titleRect && a.plotFits == b.plotFits && a.plot == b.plot &&
           a.xTicks == b.xTicks && a.yTicks == b.yTicks && a.legend == b.legend;
}

void DrawTitle(QPainter& painter, const ChartLayout& layout, const ChartLook& look) {
    if (layout.titleText.isEmpty()) return;
    painter.setFont(look.titleFont);
    painter.setPen(look.ink.title);
    painter.drawText(layout.titleRect, Qt::AlignHCenter | Qt::AlignVCenter, layout.titleText);
}

void DrawAxes(QPainter& painter, const ChartLayout& layout, const ChartLook& look) {
    if (!layout.plotFits) return;
    const QRect& plot = layout.plot;
    const QFontMetrics metrics(look.axisFont);
    const int right = plot.right() + 1;
    const int bottom = plot.bottom() + 1;

    std::vector<QLine> grid, marks;
    for (const AxisTick& tick : layout.yTicks) {
        grid.emplace_back(plot.left(), tick.pixel, right, tick.pixel);
        marks.emplace_back(plot.left() - TickLength, tick.pixel, plot.left(), tick.pixel);
    }
    for (const AxisTick& tick : layout.xTicks) {
        grid.emplace_back(tick.pixel, plot.top(), tick.pixel, bottom);
        marks.emplace_back(tick.pixel, bottom, tick.pixel, bottom + TickLength);
    }
    painter.setPen(QPen(look.ink.grid, chart::colors::LineWidth, Qt::DotLine));
    painter.drawLines(grid.data(), static_cast<int>(grid.size()));
    painter.setPen(QPen(look.ink.axis, chart::colors::LineWidth));
    painter.drawLines(marks.data(), static_cast<int>(marks.size()));
    painter.drawRect(plot.adjusted(0, 0, 1, 1));

    // Labels by their baseline: centred on their tick, Y labels right-aligned.
    painter.setFont(look.axisFont);
    const int centreToBaseline = (metrics.ascent() - metrics.descent()) / 2;
    for (const AxisTick& tick : layout.yTicks)
        painter.drawText(QPoint(plot.left() - TickLength - 2 - tick.labelWidth, tick.pixel + centreToBaseline),
                         tick.label);
    const int xBaseline = bottom + TickLength + 1 + metrics.ascent();
    for (const AxisTick& tick : layout.xTicks)
        painter.drawText(QPoint(tick.pixel - tick.labelWidth / 2, xBaseline), tick.label);
}

void DrawLegend(QPainter& painter, const ChartLayout& layout, const ChartLook& look) {
    if (layout.legend.isEmpty()) return;
    const QFontMetrics metrics(look.axisFont);
    const int rowHeight = LegendRowHeight(metrics);
    const QRect& box = layout.legend;
    painter.setPen(look.ink.axis);
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.setFont(look.axisFont);
    for (std::size_t i = 0; i < look.legendNames.size(); ++i) {
        const int middle = box.top() + Margin / 2 + static_cast<int>(i) * rowHeight + rowHeight / 2;
        const QColor color = i < look.legendColors.size() ? look.legendColors[i] : look.ink.axis;
        painter.setPen(QPen(color, 2));
        painter.drawLine(box.left() + Margin / 2, middle, box.left() + Margin / 2 + LegendSample, middle);
        painter.setPen(look.ink.axis);
        painter.drawText(
            QPoint(box.left() + Margin + LegendSample, middle + (metrics.ascent() - metrics.descent()) / 2),
            look.legendNames[i]);
    }
}

}  // namespace chart
