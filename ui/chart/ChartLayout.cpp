/*
 * Measures a chart first and paints it afterwards. LayOut turns the size, fonts and axis scales
 * into pixel positions and finished label texts; DrawTitle, DrawAxes and DrawLegend then paint
 * from that result. They take the look again and must get the one that was laid out, because the
 * label widths were measured with its fonts. SameBackdrop compares two results without painting,
 * and DrawBevel needs just the size and the look.
 */
#include "ui/chart/ChartLayout.h"

#include <QFontMetrics>
#include <QLine>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace chart {

namespace {

constexpr int Margin = 8;
constexpr int TickLength = 4;
constexpr int MinorTickLength = TickLength / 2;
constexpr int LegendSample = 20;
// The axis lines lie along the plot's left and bottom edges, this much of
// them outside the plot; tick marks start beyond them.
constexpr int AxisOutside = chart::colors::AxisWidth - 1;

// The labels are made from the whole list at once, so labels[i] belongs to values[i]. A negative
// length runs upwards from start, which is how LayOut places Y ticks. The width is measured on the
// localised text, as that is what gets drawn.
std::vector<AxisTick> Ticks(const AxisScale& scale,
                            const std::vector<double>& values,
                            double start,
                            double length,
                            const QFontMetrics& metrics,
                            const QLocale& locale) {
    const std::vector<std::string> labels = AxisScale::Labels(values);
    std::vector<AxisTick> ticks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString label = LocalNumber(labels[i], locale);
        const auto pixel = static_cast<int>(std::lround(scale.ToPixel(values[i], start, length)));
        ticks.push_back({pixel, label, metrics.horizontalAdvance(label)});
    }
    return ticks;
}

// Whether labels centred on their ticks keep a margin between them.
bool Apart(const std::vector<AxisTick>& ticks) {
    // Expects ticks in rising pixel order; with none or one there is nothing to compare and the
    // answer is true.
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const AxisTick& a = ticks[i - 1];
        const AxisTick& b = ticks[i];
        // The left edge is pixel - labelWidth / 2, rounded as in DrawAxes. With two labels 30 wide
        // and a margin of 8, ticks at 100 and 137 are too close (123 > 122), while 100 and 138
        // just pass.
        if (a.pixel - a.labelWidth / 2 + a.labelWidth + Margin > b.pixel - b.labelWidth / 2) return false;
    }
    return true;
}

std::vector<int> MinorTicks(const AxisScale& scale, const std::vector<double>& values, double start, double length) {
    std::vector<int> minor;
    for (std::size_t i = 1; i < values.size(); ++i)
        for (int quarter = 1; quarter <= 3; ++quarter) {
            // Labelled values 10 and 20 give 12.5, 15 and 17.5. Nothing is added outside the first
            // and last labelled tick, and fewer than two values give no minor ticks.
            const double value = values[i - 1] + (values[i] - values[i - 1]) / 4 * quarter;
            minor.push_back(static_cast<int>(std::lround(scale.ToPixel(value, start, length))));
        }
    return minor;
}

int LegendRowHeight(const QFontMetrics& metrics) { return metrics.height() + 2; }

}  // namespace

// Works on the text instead of parsing it, so no digit is lost or rounded again. The exponent is
// cut off first and put back unchanged, which keeps grouping and the decimal separator to the
// mantissa.
QString LocalNumber(const std::string& plain, const QLocale& locale) {
    const std::size_t exponent = plain.find_first_of("eE");
    const std::string mantissa = plain.substr(0, exponent);
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    const std::size_t digits = negative ? 1 : 0;
    const std::size_t point = mantissa.find('.');
    // The second argument is a count, so the sign is taken off: in "-1234.5" the point is at 5 and
    // digits is 1, which takes the four characters "1234".
    const std::string whole = mantissa.substr(digits, point == std::string::npos ? std::string::npos : point - digits);
    QString text = negative ? locale.negativeSign() : QString();
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: "1234567"
        // gets one before index 1 (six left) and index 4 (three left).
        if (i > 0 && (whole.size() - i) % 3 == 0) text += locale.groupSeparator();
        text += QLatin1Char(whole[i]);
    }
    if (point != std::string::npos) text += locale.decimalPoint() + QString::fromStdString(mantissa.substr(point + 1));
    if (exponent != std::string::npos) text += QString::fromStdString(plain.substr(exponent));
    return text;
}

QString NumberText(double value, const QLocale& locale) {
    char text[64];
    // NaN and the infinities fail this test too, so they skip the trimming below.
    const bool plain = std::fabs(value) < 1e15;
    // Adding 0.0 turns negative zero into plain zero. The buffer has room to spare: the fixed form
    // needs at most a sign, 15 digits, a point and 3 decimals.
    const auto end = plain ? std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed, 3).ptr
                           : std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::general, 17).ptr;
    std::string number(text, end);
    if (plain) {
        // The three decimals guarantee a point, so trimming zeros stops there at the latest:
        // "1200.000" becomes "1200." and then "1200". An exponent form must not come here, as
        // "1e+20" would lose its last zero.
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') number.pop_back();
        // A small negative value such as -0.0001 rounds to "-0.000" and is trimmed to "-0".
        if (number == "-0") number = "0";
    }
    return LocalNumber(number, locale);
}

// The order of steps matters. The title fixes the plot's top, the height fixes the Y ticks, the
// widest Y label fixes the left edge, and the X range's end labels fix the right edge; the X ticks
// can be chosen only then.
ChartLayout LayOut(QSize size, const ChartLook& look, const AxisScale& x, const AxisScale& y, const QLocale& locale) {
    ChartLayout layout;
    const QFontMetrics titleMetrics(look.titleFont);
    const QFontMetrics axisMetrics(look.axisFont);

    int top = Margin;
    if (!look.title.isEmpty()) {
        QString line = look.title;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        layout.titleRect = QRect(Margin, top, size.width() - 2 * Margin, titleMetrics.height());
        layout.titleText = titleMetrics.elidedText(line, Qt::ElideRight, layout.titleRect.width());
        // QRect::bottom() is the last row inside the rectangle, hence the 1 to step past it.
        top = layout.titleRect.bottom() + 1 + Margin;
    }

    int legendWidth = 0;
    if (!look.legendNames.empty()) {
        int names = 0;
        for (const QString& name : look.legendNames) names = std::max(names, axisMetrics.horizontalAdvance(name));
        legendWidth = LegendSample + names + 2 * Margin;
    }

    const int labelHeight = axisMetrics.height();
    // Half a label's height stays free above the plot, since a Y label at the top edge is centred
    // on it.
    const int plotTop = top + labelHeight / 2;
    const int plotBottom = size.height() - 1 - Margin - labelHeight - TickLength - AxisOutside;
    const int plotHeight = plotBottom - plotTop;
    // Leaves two label heights per tick: a plot 200 high with labels 15 high asks for 6. The
    // minimum of 1 also covers a plot height that is zero or negative.
    const std::vector<double> yValues = y.Ticks(std::max(1, plotHeight / (2 * labelHeight)));
    // The plot's bottom does not depend on the labels' width: place Y ticks now.
    layout.yTicks = Ticks(y, yValues, plotBottom, -plotHeight, axisMetrics, locale);
    layout.yMinorTicks = MinorTicks(y, yValues, plotBottom, -plotHeight);
    int yLabelWidth = 0;
    for (const AxisTick& tick : layout.yTicks) yLabelWidth = std::max(yLabelWidth, tick.labelWidth);

    const int plotLeft = Margin + yLabelWidth + TickLength + 2 + AxisOutside;
    int widestX = 0;
    for (const std::string& end : AxisScale::Labels({x.Low(), x.High()}))
        widestX = std::max(widestX, axisMetrics.horizontalAdvance(LocalNumber(end, locale)));
    const int legendGap = legendWidth > 0 ? Margin + legendWidth : 0;
    // Half the widest end label stays free, because a label on the plot's right edge reaches that
    // far beyond it.
    const int plotRight = size.width() - 1 - Margin - legendGap - widestX / 2;
    const int plotWidth = plotRight - plotLeft;
    layout.plotFits = plotWidth >= 2 && plotHeight >= 2;
    // Y ticks may already be filled in here, but DrawAxes checks plotFits, and the legend is still
    // empty, so DrawLegend paints nothing either.
    if (!layout.plotFits) return layout;

    layout.plot = QRect(plotLeft, plotTop, plotWidth, plotHeight);
    // QRectF takes over the left, top, width and height, so its right and bottom are plotRight and
    // plotBottom, the same ends the ticks were placed with.
    layout.mapping = PixelMapping{x, y, QRectF(layout.plot)};
    // As many ticks as the widest end's label leaves room for; fewer where
    // the labels would not keep apart, more where long ends left too few.
    int count = std::max(1, plotWidth / (widestX + 3 * Margin));
    std::vector<double> xValues = x.Ticks(count);
    layout.xTicks = Ticks(x, xValues, plotLeft, plotWidth, axisMetrics, locale);
    while (count > 1 && !Apart(layout.xTicks)) {
        xValues = x.Ticks(--count);
        layout.xTicks = Ticks(x, xValues, plotLeft, plotWidth, axisMetrics, locale);
    }
    // Tries up to eight larger counts while fewer than three ticks are placed. A count that yields
    // no more ticks is skipped, and the first crowded set ends the search with the last good one
    // kept.
    for (int more = count + 1; layout.xTicks.size() < 3 && more <= count + 8; ++more) {
        std::vector<double> values = x.Ticks(more);
        if (values.size() <= xValues.size()) continue;
        std::vector<AxisTick> ticks = Ticks(x, values, plotLeft, plotWidth, axisMetrics, locale);
        if (!Apart(ticks)) break;
        // Values and ticks must change together, as the minor ticks are worked out from xValues.
        xValues = std::move(values);
        layout.xTicks = std::move(ticks);
    }
    layout.xMinorTicks = MinorTicks(x, xValues, plotLeft, plotWidth);

    if (legendWidth > 0) {
        const int rows = static_cast<int>(look.legendNames.size());
        // The extra Margin is split above and below the rows; DrawLegend starts its first row
        // Margin / 2 down to match.
        layout.legend = QRect(
            size.width() - Margin - legendWidth, plotTop, legendWidth, rows * LegendRowHeight(axisMetrics) + Margin);
    }
    return layout;
}

// Colours and fonts are not part of a layout, so a change of ChartLook has to be compared
// separately.
bool SameBackdrop(const ChartLayout& a, const ChartLayout& b) {
    return a.titleText == b.titleText && a.titleRect == b.titleRect && a.plotFits == b.plotFits && a.plot == b.plot &&
           a.xTicks == b.xTicks && a.yTicks == b.yTicks && a.xMinorTicks == b.xMinorTicks &&
           a.yMinorTicks == b.yMinorTicks && a.legend == b.legend;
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
    // One past QRect::right(), where the scale puts its high end: a plot 100 wide from 50 has
    // right() 149 but ends at 150.
    const int right = plot.right() + 1;
    const int bottom = plot.bottom() + 1;

    const int left = plot.left() - AxisOutside;  // the Y axis line's left column
    const int below = bottom + AxisOutside;      // the X axis line's last row

    // The grid is painted first so that marks, frame and axis lines cover it where they meet.
    std::vector<QLine> grid, marks;
    for (const AxisTick& tick : layout.yTicks) {
        grid.emplace_back(plot.left(), tick.pixel, right, tick.pixel);
        marks.emplace_back(left - TickLength, tick.pixel, left - 1, tick.pixel);
    }
    for (const AxisTick& tick : layout.xTicks) {
        grid.emplace_back(tick.pixel, plot.top(), tick.pixel, bottom);
        marks.emplace_back(tick.pixel, below + 1, tick.pixel, below + TickLength);
    }
    for (const int pixel : layout.yMinorTicks) marks.emplace_back(left - MinorTickLength, pixel, left - 1, pixel);
    for (const int pixel : layout.xMinorTicks) marks.emplace_back(pixel, below + 1, pixel, below + MinorTickLength);
    painter.setPen(QPen(look.ink.grid, chart::colors::LineWidth, Qt::DotLine));
    painter.drawLines(grid.data(), static_cast<int>(grid.size()));
    painter.setPen(QPen(look.ink.axis, chart::colors::LineWidth));
    painter.drawLines(marks.data(), static_cast<int>(marks.size()));
    painter.drawRect(plot.adjusted(0, 0, 1, 1));
    // Fills whole pixels from AxisOutside left of the plot up to plot.left() itself. Both axis
    // lines include the corner where they meet.
    painter.fillRect(QRect(left, plot.top(), chart::colors::AxisWidth, below - plot.top() + 1), look.ink.axis);
    painter.fillRect(QRect(left, bottom, right - left + 1, chart::colors::AxisWidth), look.ink.axis);

    // Labels by their baseline: centred on their tick, Y labels right-aligned.
    painter.setFont(look.axisFont);
    // With ascent 12 and descent 4 the baseline lies 4 below the tick, so the text spans 8 pixels
    // either way.
    const int centreToBaseline = (metrics.ascent() - metrics.descent()) / 2;
    for (const AxisTick& tick : layout.yTicks)
        painter.drawText(QPoint(left - TickLength - 2 - tick.labelWidth, tick.pixel + centreToBaseline), tick.label);
    const int xBaseline = below + TickLength + 1 + metrics.ascent();
    for (const AxisTick& tick : layout.xTicks)
        painter.drawText(QPoint(tick.pixel - tick.labelWidth / 2, xBaseline), tick.label);
}

void DrawLegend(QPainter& painter, const ChartLayout& layout, const ChartLook& look) {
    if (layout.legend.isEmpty()) return;
    const QFontMetrics metrics(look.axisFont);
    const int rowHeight = LegendRowHeight(metrics);
    const QRect& box = layout.legend;
    painter.setPen(look.ink.axis);
    // The brush stays set on the painter after this function returns, as do the pen and font.
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    painter.setFont(look.axisFont);
    for (std::size_t i = 0; i < look.legendNames.size(); ++i) {
        // With the box at 20 and rows 18 high, the first middle is 20 + 4 + 9 = 33 and the next
        // 51.
        const int middle = box.top() + Margin / 2 + static_cast<int>(i) * rowHeight + rowHeight / 2;
        // Names without a matching colour fall back to the axis ink.
        const QColor color = i < look.legendColors.size() ? look.legendColors[i] : look.ink.axis;
        painter.setPen(QPen(color, 2));
        painter.drawLine(box.left() + Margin / 2, middle, box.left() + Margin / 2 + LegendSample, middle);
        painter.setPen(look.ink.axis);
        painter.drawText(
            QPoint(box.left() + Margin + LegendSample, middle + (metrics.ascent() - metrics.descent()) / 2),
            look.legendNames[i]);
    }
}

void DrawBevel(QPainter& painter, QSize size, const ChartLook& look) {
    const int right = size.width() - 1, bottom = size.height() - 1;
    painter.setPen(QPen(look.ink.bevelLight, chart::colors::LineWidth));
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(QPen(look.ink.bevelDark, chart::colors::LineWidth));
    // Starting at 1 leaves the bottom-left and top-right corners light; the bottom-right one turns
    // dark.
    painter.drawLine(1, bottom, right, bottom);
    painter.drawLine(right, 1, right, bottom);
}

}  // namespace chart
