#pragma once

#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <vector>

#include "ui/chart/AxisScale.h"
#include "ui/chart/PointList.h"

namespace chart {

// Lines in pixel coordinates; a point with a non-finite value breaks the line.
using Polylines = std::vector<QPolygonF>;

// Maps values to pixels: the X scale runs left to right across the plot, the
// Y scale bottom to top.
struct PixelMapping {
    AxisScale x;
    AxisScale y;
    QRectF plot;

    bool operator==(const PixelMapping&) const = default;
};

// The picture of the full polyline (to within one pixel) from at most four
// points per pixel column and piece of line: the first, the lowest, the
// highest and the last. Because X ascends, a column's points come together;
// runs of points that fall into one column are taken from their summaries,
// so the cost is bounded by the plot's width, not the number of points.
// Pieces after the first break within one column are drawn as one stroke.
Polylines ReduceToPixelColumns(const PointList& points, const PixelMapping& mapping);

// Draws the lines with the painter's pen; a line that stays on one spot
// (a lone point, or points that all map to one pixel) is drawn as a dot.
void DrawPolylines(QPainter& painter, const Polylines& lines);

}  // namespace chart
