/*
 * Turns mouse movements over a plot into new axis ranges or a zoom decision. Pixels go back to
 * values through the mapping on show, and scrolling reuses the same conversion on a shifted plot
 * rectangle.
 */
#include "ui/chart/ChartView.h"

namespace chart {

std::optional<ChartView> ChartView::Under(const PixelMapping& mapping, const QRectF& rect) {
    const QRectF& plot = mapping.plot;
    const auto x = AxisScale::Between(mapping.x.FromPixel(rect.left(), plot.left(), plot.width()),
                                      mapping.x.FromPixel(rect.right(), plot.left(), plot.width()));
    // Y runs upwards: the rectangle's bottom is its low end.
    const auto y = AxisScale::Between(mapping.y.FromPixel(rect.bottom(), plot.bottom(), -plot.height()),
                                      mapping.y.FromPixel(rect.top(), plot.bottom(), -plot.height()));
    // One axis without a usable range rejects the whole view.
    if (!x || !y) return std::nullopt;
    return ChartView{*x, *y};
}

std::optional<ChartView> ChartView::Scrolled(const PixelMapping& mapping, QPointF moved) {
    // The plot's edges, moved against the pointer.
    return Under(mapping, mapping.plot.translated(-moved));
}

ZoomDrag ZoomDragOf(QPoint press, QPoint release) {
    const QPoint moved = release - press;
    // Checked first, so 40 right and 1 up undoes; 20 right and 10 down does nothing.
    if (moved.x() < 0 || moved.y() < 0) return ZoomDrag::Undo;
    if (moved.x() >= MinZoom && moved.y() >= MinZoom) return ZoomDrag::Zoom;
    return ZoomDrag::Nothing;
}

}  // namespace chart
