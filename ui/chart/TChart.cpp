#include "TChart.h"

#include <QFontMetrics>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "TFastLineSeries.h"

namespace {

constexpr int Margin = 8;
constexpr int TickLength = 4;
constexpr int LegendSample = 20;

struct Range {
    bool any = false;
    double min = 0.0, max = 0.0;

    void Include(bool has, double low, double high) {
        if (!has) return;
        min = any ? std::min(min, low) : low;
        max = any ? std::max(max, high) : high;
        any = true;
    }
};

QString SeriesName(const TFastLineSeries& series, int position) {
    return series.objectName().isEmpty() ? QStringLiteral("Series%1").arg(position + 1) : series.objectName();
}

QString TickLabel(double value, const std::vector<double>& ticks) {
    return QString::fromStdString(AxisScale::Label(value, ticks));
}

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent), titleFont_(font()), axisFont_(font()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart() {
    // Delete the series while this chart can still take them off its list.
    const std::vector<TFastLineSeries*> owned = series_;
    for (TFastLineSeries* series : owned) delete series;
}

core::ISeries& TChart::Series(int position) {
    TFastLineSeries* series = SeriesAt(position);
    if (series == nullptr) throw std::out_of_range("no series at this position");
    return *series;
}

TFastLineSeries* TChart::SeriesAt(int position) const {
    if (position < 0 || position >= SeriesCount()) return nullptr;
    return series_[static_cast<std::size_t>(position)];
}

int TChart::SeriesCount() const { return static_cast<int>(series_.size()); }

void TChart::SetTitle(const QString& title) {
    title_ = title;
    Invalidate();
}

QString TChart::Title() const { return title_; }

void TChart::SetLegendVisible(bool visible) {
    legendVisible_ = visible;
    Invalidate();
}

bool TChart::LegendVisible() const { return legendVisible_; }

void TChart::SetView3D(bool on) {
    view3D_ = on;
    Invalidate();
}

bool TChart::View3D() const { return view3D_; }

void TChart::SetAxisFont(const QFont& font) {
    axisFont_ = font;
    Invalidate();
}

QFont TChart::AxisFont() const { return axisFont_; }

void TChart::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    Invalidate();
}

QFont TChart::TitleFont() const { return titleFont_; }

QColor TChart::DefaultSeriesColor(int position) {
    static const QColor palette[] = {Qt::red, Qt::darkGreen, Qt::yellow, Qt::blue, Qt::white,
                                     Qt::gray, Qt::magenta, Qt::darkCyan, Qt::darkBlue};
    const int count = static_cast<int>(std::size(palette));
    return palette[static_cast<std::size_t>(((position % count) + count) % count)];
}

void TChart::Join(TFastLineSeries* series) {
    series_.push_back(series);
    cache_.emplace_back();
    Invalidate();
}

void TChart::Leave(TFastLineSeries* series) {
    const auto found = std::find(series_.begin(), series_.end(), series);
    if (found == series_.end()) return;
    cache_.erase(cache_.begin() + (found - series_.begin()));
    series_.erase(found);
    Invalidate();
}

const Polylines& TChart::LineOf(std::size_t position, const PixelMapping& mapping) {
    const TFastLineSeries& series = *series_[position];
    CachedLine& cached = cache_[position];
    if (!cached.valid || cached.version != series.Version() || !(cached.mapping == mapping)) {
        cached.lines = ReduceToPixelColumns(series.Points(), mapping);
        cached.version = series.Version();
        cached.mapping = mapping;
        cached.valid = true;
    }
    return cached.lines;
}

void TChart::Invalidate() {
    frameValid_ = false;
    update();
}

void TChart::resizeEvent(QResizeEvent* event) {
    frameValid_ = false;
    QWidget::resizeEvent(event);
}

void TChart::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        Invalidate();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TChart::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!frameValid_ || frame_.size() != pixels) {
        if (frame_.size() != pixels) frame_ = QPixmap(pixels);
        frame_.setDevicePixelRatio(ratio);
        QPainter framePainter(&frame_);
        Draw(framePainter);
        frameValid_ = true;
    }
    QPainter(this).drawPixmap(0, 0, frame_);
}

void TChart::Draw(QPainter& painter) {
    painter.fillRect(rect(), palette().window());

    const QFontMetrics titleMetrics(titleFont_);
    const QFontMetrics axisMetrics(axisFont_);
    int top = Margin;
    if (!title_.isEmpty()) {
        QString line = title_;
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QRect titleRect(Margin, top, width() - 2 * Margin, titleMetrics.height());
        painter.setFont(titleFont_);
        painter.setPen(Qt::blue);
        painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter,
                         titleMetrics.elidedText(line, Qt::ElideRight, titleRect.width()));
        top = titleRect.bottom() + 1 + Margin;
    }

    int legendWidth = 0;
    if (legendVisible_ && !series_.empty()) {
        int names = 0;
        for (std::size_t i = 0; i < series_.size(); ++i)
            names = std::max(names, axisMetrics.horizontalAdvance(SeriesName(*series_[i], static_cast<int>(i))));
        legendWidth = LegendSample + names + 3 * Margin;
    }

    Range xRange, yRange;
    for (const TFastLineSeries* series : series_) {
        const PointList::Bounds& bounds = series->Points().FiniteBounds();
        xRange.Include(bounds.any, bounds.minX, bounds.maxX);
        yRange.Include(bounds.any, bounds.minY, bounds.maxY);
    }
    const AxisScale xScale = AxisScale::Fit(xRange.any, xRange.min, xRange.max);
    const AxisScale yScale = AxisScale::Fit(yRange.any, yRange.min, yRange.max);

    const int labelHeight = axisMetrics.height();
    const int plotTop = top + labelHeight / 2;
    const int plotBottom = height() - 1 - Margin - labelHeight - TickLength;
    const std::vector<double> yTicks = yScale.Ticks(std::max(1, (plotBottom - plotTop) / (2 * labelHeight)));
    int yLabelWidth = 0;
    for (const double tick : yTicks)
        yLabelWidth = std::max(yLabelWidth, axisMetrics.horizontalAdvance(TickLabel(tick, yTicks)));
    const int plotLeft = Margin + yLabelWidth + TickLength + 2;
    const int widestX = axisMetrics.horizontalAdvance(TickLabel(xScale.High(), {xScale.Low(), xScale.High()}));
    const int plotRight = width() - 1 - Margin - legendWidth - widestX / 2;
    if (plotRight - plotLeft < 2 || plotBottom - plotTop < 2) return;
    const std::vector<double> xTicks = xScale.Ticks(std::max(1, (plotRight - plotLeft) / (widestX + 3 * Margin)));

    const QRect plot(plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop);
    const PixelMapping mapping{xScale, yScale, QRectF(plot)};

    // Grid, frame, ticks and labels.
    painter.setFont(axisFont_);
    QPen grid(Qt::gray, 0, Qt::DotLine);
    const QPen axis(Qt::black, 0);
    for (const double tick : yTicks) {
        const int y = static_cast<int>(std::lround(yScale.ToPixel(tick, plot.bottom() + 1, -plot.height())));
        painter.setPen(grid);
        painter.drawLine(plot.left(), y, plot.right() + 1, y);
        painter.setPen(axis);
        painter.drawLine(plot.left() - TickLength, y, plot.left(), y);
        painter.drawText(QRect(Margin, y - labelHeight / 2, yLabelWidth, labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter, TickLabel(tick, yTicks));
    }
    for (const double tick : xTicks) {
        const int x = static_cast<int>(std::lround(xScale.ToPixel(tick, plot.left(), plot.width())));
        painter.setPen(grid);
        painter.drawLine(x, plot.top(), x, plot.bottom() + 1);
        painter.setPen(axis);
        painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + 1 + TickLength);
        const QString label = TickLabel(tick, xTicks);
        const int labelWidth = axisMetrics.horizontalAdvance(label);
        painter.drawText(QRect(x - labelWidth / 2 - 1, plot.bottom() + 2 + TickLength, labelWidth + 2, labelHeight),
                         Qt::AlignCenter, label);
    }
    painter.setPen(axis);
    painter.drawRect(plot.adjusted(0, 0, 1, 1));

    // The lines, each in its series colour.
    painter.save();
    painter.setClipRect(plot.adjusted(0, 0, 2, 2));
    for (std::size_t i = 0; i < series_.size(); ++i) {
        QPen pen(series_[i]->SeriesColor(), 0);
        painter.setPen(pen);
        DrawPolylines(painter, LineOf(i, mapping));
    }
    painter.restore();

    if (legendWidth > 0) {
        const int rowHeight = labelHeight + 2;
        const QRect box(width() - Margin - legendWidth + Margin, plot.top(), legendWidth - Margin,
                        static_cast<int>(series_.size()) * rowHeight + Margin);
        painter.setPen(axis);
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        for (std::size_t i = 0; i < series_.size(); ++i) {
            const int y = box.top() + Margin / 2 + static_cast<int>(i) * rowHeight;
            painter.setPen(QPen(series_[i]->SeriesColor(), 2));
            painter.drawLine(box.left() + Margin / 2, y + rowHeight / 2, box.left() + Margin / 2 + LegendSample,
                             y + rowHeight / 2);
            painter.setPen(axis);
            painter.drawText(QRect(box.left() + Margin + LegendSample, y, legendWidth, rowHeight), Qt::AlignVCenter,
                             SeriesName(*series_[i], static_cast<int>(i)));
        }
    }
}
