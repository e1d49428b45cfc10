#include "ui/chart/TChart.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <latch>
#include <new>
#include <optional>
#include <stdexcept>

#include "ui/chart/ChartLayout.h"
#include "ui/chart/RunTogether.h"
#include "ui/chart/TFastLineSeries.h"

namespace {

// An unnamed series is called by its place counted from one, so position 0 gives "Series1"; once
// an earlier series leaves, the name moves down with the place.
QString SeriesName(const TFastLineSeries& series, std::size_t position) {
    return series.objectName().isEmpty() ? QStringLiteral("Series%1").arg(position + 1) : series.objectName();
}

}  // namespace

TChart::TChart(QWidget* parent) : QWidget(parent), titleFont_(font()), axisFont_(font()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    chart::accessible::Install();
}

TChart::~TChart() {
    // Delete the series while this chart can still take them off its list.
    const std::vector<TFastLineSeries*> owned = series_;
    // Each series' destructor calls Leave, which erases from series_, so the loop has to run over
    // a copy.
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
    accessibleNotice_.Schedule(QAccessible::NameChanged);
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

// The nine colours repeat, and the second modulo folds negative positions into range: 9 gives 0,
// red, and -1 gives (-1 + 9) % 9 = 8, dark blue.
QColor TChart::DefaultSeriesColor(int position) {
    static const QColor palette[] = {
        Qt::red, Qt::darkGreen, Qt::yellow, Qt::blue, Qt::white, Qt::gray, Qt::magenta, Qt::darkCyan, Qt::darkBlue};
    const int count = static_cast<int>(std::size(palette));
    return palette[static_cast<std::size_t>(((position % count) + count) % count)];
}

void TChart::SetRasterUsed(bool used) {
    rasterUsed_ = used;
    Invalidate();
}

void TChart::Join(TFastLineSeries* series) {
    series_.push_back(series);
    Invalidate();
}

// A series not on the list is ignored. The others keep their order, so those after the one removed
// move down one position.
void TChart::Leave(TFastLineSeries* series) {
    const auto found = std::find(series_.begin(), series_.end(), series);
    if (found == series_.end()) return;
    series_.erase(found);
    Invalidate();
}

// update() only queues a paint, so many insertions between two paints cost one new picture, not
// one for each point.
void TChart::Invalidate() {
    frameValid_ = false;
    update();
    accessibleNotice_.Schedule(QAccessible::DescriptionChanged);
}

// Ink colours come from the palette and the layout takes the locale, both read while drawing, so a
// kept picture would go on showing the old ones.
void TChart::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
        Invalidate();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TChart::SetView(const std::optional<chart::ChartView>& view) {
    if (view == view_) return;
    view_ = view;
    Invalidate();
}

chart::PixelMapping TChart::Mapping() const { return Layout(Look()).mapping; }

void TChart::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    const QPoint at = event->position().toPoint();
    if (drag_ || (button != Qt::LeftButton && button != Qt::RightButton)) return QWidget::mousePressEvent(event);
    const chart::ChartLayout layout = Layout(Look());
    // A zoom starts in the plot; a scroll anywhere on the chart.
    if (!layout.plotFits || (button == Qt::LeftButton && !layout.plot.adjusted(0, 0, 1, 1).contains(at)))
        return QWidget::mousePressEvent(event);
    // The mapping is kept as of the press: a scroll changes the view during the drag, yet every
    // step is still measured from this one.
    drag_ = Drag{button, at, at, layout.mapping};
    event->accept();
}

void TChart::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_) return QWidget::mouseMoveEvent(event);
    drag_->now = event->position().toPoint();
    if (drag_->button == Qt::LeftButton) {
        // Only the outline moves: the kept picture shows under it.
        update();
    } else {
        SetView(ScrolledView(*drag_));
    }
    event->accept();
}

// Scrolls by the whole distance since the press, not by the last step, so that rounding does not
// pile up over a long drag. If that gives no view, the present one stays.
std::optional<chart::ChartView> TChart::ScrolledView(const Drag& drag) const {
    auto view = chart::ChartView::Scrolled(drag.mapping, drag.now - drag.press);
    if (!view) return view_;
    const QPointF press(drag.press);
    const double x = drag.mapping.x.FromPixel(press.x(), drag.mapping.plot.left(), drag.mapping.plot.width());
    // Pixels grow downward and values upward, so Y starts at the bottom with a negative height: on
    // a plot from 20 to 220, pixel 220 is the low end.
    const double y = drag.mapping.y.FromPixel(press.y(), drag.mapping.plot.bottom(), -drag.mapping.plot.height());
    // New labels may move the plot's edges: move the view again, so that the
    // value pressed on stays under the pointer on the plot as laid out.
    for (int round = 0; round < 3; ++round) {
        const chart::PixelMapping laidOut = chart::LayOut(size(), Look(), view->x, view->y, locale()).mapping;
        const QPointF pressed(laidOut.x.ToPixel(x, laidOut.plot.left(), laidOut.plot.width()),
                              laidOut.y.ToPixel(y, laidOut.plot.bottom(), -laidOut.plot.height()));
        const QPointF off = QPointF(drag.now) - pressed;
        // A thousandth of a pixel is near enough. Otherwise the miss is scrolled away on the new
        // layout: with the value at pixel 103 and the pointer at 105, the view moves 2 pixels
        // more.
        if (std::fabs(off.x()) < 1e-3 && std::fabs(off.y()) < 1e-3) break;
        const auto moved = chart::ChartView::Scrolled(laidOut, off);
        if (!moved) break;
        view = moved;
    }
    return view;
}

void TChart::mouseReleaseEvent(QMouseEvent* event) {
    if (!drag_ || event->button() != drag_->button) return QWidget::mouseReleaseEvent(event);
    const Drag drag = *drag_;
    drag_.reset();
    const QPoint release = event->position().toPoint();
    if (drag.button == Qt::LeftButton) {
        switch (chart::ZoomDragOf(drag.press, release)) {
        case chart::ZoomDrag::Zoom:
            if (const auto view = chart::ChartView::Under(drag.mapping, QRectF(QPointF(drag.press), QPointF(release))))
                SetView(view);
            break;
        case chart::ZoomDrag::Undo:
            SetView(std::nullopt);
            break;
        case chart::ZoomDrag::Nothing:
            break;
        }
        update();  // the outline goes
    }
    event->accept();
}

void TChart::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A picture of another size or pixel ratio is of no use, whatever changed.
    if (frame_.size() != pixels || frame_.devicePixelRatio() != ratio) {
        // The image is in device pixels, so a 400 by 300 widget at ratio 1.5 gets 600 by 450; with
        // the ratio set, painters still work in widget coordinates.
        frame_ = QImage(pixels, QImage::Format_RGB32);
        frame_.setDevicePixelRatio(ratio);
        frameValid_ = false;
    }
    if (!frameValid_) {
        // Nothing may leave a paint into Qt's event loop, which ends there.
        try {
            Draw();
            frameValid_ = true;
            drawingFailed_ = false;
            ++framesDrawn_;
        } catch (const std::bad_alloc&) {
            // Drawn anew in full at the next paint.
            lastBackdrop_.reset();
            // A throw midway can leave backdrop_ at full size but half drawn, with lastBackdrop_
            // already set; if kept, the two would match at the next picture and be copied into it.
            backdrop_ = QImage();
            if (!drawingFailed_) {
                try {
                    emit DrawingRanOutOfMemory();
                    drawingFailed_ = true;
                } catch (const std::bad_alloc&) {
                    // No room even to queue it: the next failed picture tries again.
                }
            }
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, frame_);
    // The outline goes onto the widget and not into frame_, so moving it needs no new Draw. A
    // press without movement shows none.
    if (drag_ && drag_->button == Qt::LeftButton && drag_->now != drag_->press) {
        painter.setPen(QPen(chart::colors::InkFor(palette()).axis, chart::colors::LineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(QPointF(drag_->press), QPointF(drag_->now)).normalized());
    }
}

// The legend lies beside the plot, so the lines may come after it.
void TChart::DrawBackdrop(const chart::ChartLook& look, const chart::ChartLayout& layout, const QRect& clip) {
    // Compared before the next statement overwrites it. Pictures that share a backdrop go three
    // ways: the first is painted straight into the frame, the second fills backdrop_ and copies it
    // whole, and later ones copy back only the plot.
    const bool repeated =
        lastBackdrop_ && lastBackdrop_->look == look && chart::SameBackdrop(lastBackdrop_->layout, layout);
    lastBackdrop_ = Backdrop{look, layout};
    if (repeated && backdrop_.size() == frame_.size() && backdrop_.devicePixelRatio() == frame_.devicePixelRatio()) {
        // Everything but the lines is as it was: only the plot, where they go, is restored.
        const QRect device = chart::DevicePixels(frame_, clip);
        // Both images have the same size and four bytes per pixel, so one offset serves both: a
        // rectangle from column 40, 500 wide, starts at byte 160 and takes 2000 bytes per row.
        const auto offset = static_cast<qsizetype>(device.left()) * static_cast<qsizetype>(sizeof(QRgb));
        const auto bytes = static_cast<std::size_t>(device.width()) * sizeof(QRgb);
        for (int y = device.top(); y <= device.bottom(); ++y)
            std::memcpy(frame_.scanLine(y) + offset, backdrop_.constScanLine(y) + offset, bytes);
        return;
    }
    const auto paint = [&](QImage& image) {
        QPainter painter(&image);
        painter.fillRect(rect(), look.ink.face);
        chart::DrawTitle(painter, layout, look);
        chart::DrawAxes(painter, layout, look);
        chart::DrawLegend(painter, layout, look);
        chart::DrawBevel(painter, size(), look);
    };
    if (!repeated) {
        backdrop_ = QImage();
        paint(frame_);
        return;
    }
    // The second picture in a row with this backdrop: keep it for the next.
    backdrop_ = QImage(frame_.size(), frame_.format());
    backdrop_.setDevicePixelRatio(frame_.devicePixelRatio());
    paint(backdrop_);
    frame_ = backdrop_.copy();
}

chart::ChartLook TChart::Look() const {
    chart::ChartLook look{title_, titleFont_, axisFont_, {}, {}, chart::colors::InkFor(palette())};
    // With the legend hidden both lists stay empty, so a series' new name or colour does not alter
    // the look, and the kept backdrop can still be used.
    if (legendVisible_)
        for (std::size_t i = 0; i < series_.size(); ++i) {
            look.legendNames.push_back(SeriesName(*series_[i], i));
            look.legendColors.push_back(series_[i]->SeriesColor());
        }
    return look;
}

chart::ChartLayout TChart::Layout(const chart::ChartLook& look) const {
    if (view_) return chart::LayOut(size(), look, view_->x, view_->y, locale());
    chart::PointTree::Bounds bounds;
    for (const TFastLineSeries* series : series_) bounds.Include(series->Points().FiniteBounds());
    return chart::LayOut(size(),
                         look,
                         chart::AxisScale::Fit(bounds.any, bounds.minX, bounds.maxX),
                         chart::AxisScale::Fit(bounds.any, bounds.minY, bounds.maxY),
                         locale());
}

void TChart::Draw() {
    const chart::ChartLook look = Look();
    const chart::ChartLayout layout = Layout(look);

    const QRect clip = layout.plot.adjusted(0, 0, 2, 2);
    std::vector<const chart::Polylines*> lines(series_.size());
    bool suits = rasterUsed_ && static_cast<int>(series_.size()) <= chart::LineRaster::MaxLines;
    for (const TFastLineSeries* series : series_)
        suits = suits && chart::LineRaster::Suits(frame_, series->SeriesColor(), chart::colors::LineWidth);
    if (suits) raster_.Begin(frame_, clip);
    // Whether the lines, once all taken, went to the raster.
    std::optional<bool> rastered;
    // Takes the lines not read yet and, for dense ones, adds them to the
    // raster: that touches no pixel of the picture.
    const auto takeLines = [&] {
        qsizetype points = 0;
        for (std::size_t i = 0; i < series_.size(); ++i) {
            if (lines[i] == nullptr) lines[i] = &series_[i]->Line(layout.mapping);
            for (const QPolygonF& line : *lines[i]) points += line.size();
        }
        // A painter draws a few lines faster than the raster passes over the
        // plot; dense lines are the raster's.
        rastered = suits && points >= 2 * layout.plot.width();
        if (*rastered)
            for (std::size_t i = 0; i < series_.size(); ++i)
                raster_.Add(*lines[i], series_[i]->SeriesColor().rgba(), chart::colors::LineWidth);
    };
    std::vector<std::size_t> reading;
    if (layout.plotFits)
        for (std::size_t i = 0; i < series_.size(); ++i)
            if (series_[i]->LineReadsMany(layout.mapping)) reading.push_back(i);
    if (reading.empty()) {
        DrawBackdrop(look, layout, clip);
    } else {
        // Lines read anew from many points are read together, sharing the
        // pool's threads. With a thread for each task, this one draws the
        // backdrop meanwhile. With fewer, a line that waited for the
        // backdrop would hold up the frame: this one reads a line first,
        // and the thread that reads the last line then takes and marks them
        // all while the backdrop is drawn.
        const std::size_t threads = chart::ThreadsToRunTogether();
        const std::size_t each = std::max<std::size_t>(1, threads / reading.size());
        const std::size_t firstHere = reading.size() < threads ? 0 : 1;  // lines read before the backdrop
        const bool marksAhead = firstHere == 1 && reading.size() > 1;
        std::latch unread(static_cast<std::ptrdiff_t>(reading.size()));
        const auto read = [&, each, marksAhead](std::size_t k) {
            {
                // Counted also when the reading fails, so that no one waits for ever.
                struct CountDown {
                    std::latch& latch;
                    ~CountDown() { latch.count_down(); }
                } done{unread};
                lines[reading[k]] = &series_[reading[k]]->Line(layout.mapping, each);
            }
            if (!marksAhead || k + 1 != reading.size()) return;
            // The lines before were taken first: each is being read or done.
            unread.wait();
            const auto failed = [&](std::size_t i) { return lines[i] == nullptr; };
            if (std::any_of(reading.begin(), reading.end(), failed)) return;
            takeLines();
            if (*rastered) raster_.Mark();
        };
        std::vector<std::function<void()>> tasks;
        tasks.emplace_back([&, firstHere] {
            for (std::size_t k = 0; k < firstHere; ++k) read(k);
            DrawBackdrop(look, layout, clip);
        });
        for (std::size_t k = firstHere; k < reading.size(); ++k) tasks.emplace_back([&, k] { read(k); });
        chart::RunTogether(tasks, std::min(tasks.size(), threads));
    }
    if (!layout.plotFits) return;
    if (!rastered) takeLines();
    if (*rastered) {
        raster_.End(frame_);
        return;
    }
    QPainter painter(&frame_);
    painter.setClipRect(clip);
    for (std::size_t i = 0; i < series_.size(); ++i) {
        painter.setPen(QPen(series_[i]->SeriesColor(), chart::colors::LineWidth));
        chart::DrawPolylines(painter, *lines[i]);
    }
}
