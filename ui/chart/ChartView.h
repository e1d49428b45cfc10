#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

#include "ui/chart/AxisScale.h"
#include "ui/chart/ReducedLine.h"

namespace chart {

// The axes' ranges a user set with the mouse, in place of the automatic ones.
struct ChartView {
    AxisScale x;
    AxisScale y;

    bool operator==(const ChartView&) const = default;

    // The ranges under `rect` (pixels of the plot's widget) on the plot that
    // `mapping` shows; none when they are too narrow to label.
    static std::optional<ChartView> Under(const PixelMapping& mapping, const QRectF& rect);
    // The view of `mapping` moved with the pointer by `moved` pixels, so that
    // the value under it stays under it; none past the largest doubles.
    static std::optional<ChartView> Scrolled(const PixelMapping& mapping, QPointF moved);
};

// What a drag with the left button does when released.
enum class ZoomDrag { Zoom, Undo, Nothing };
// To the right of and below the press by at least MinZoom pixels both ways
// zooms; to the left of or above it undoes.
ZoomDrag ZoomDragOf(QPoint press, QPoint release);
inline constexpr int MinZoom = 16;

}  // namespace chart
