#pragma once

#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <vector>

#include "AxisScale.h"
#include "PointList.h"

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

// Every point, in list order: what a plain polyline would draw.
Polylines FullPolylines(const PointList& points, const PixelMapping& mapping);

// The same picture from at most four points per pixel column: the first, the
// lowest, the highest and the last. Because X ascends, a column's points come
// together, so the line drawn through them covers the same pixels as the full
// polyline (to within one pixel) at a cost bounded by the plot's width.
Polylines ReduceToPixelColumns(const PointList& points, const PixelMapping& mapping);

// Draws the lines with the painter's pen; a line that stays on one spot
// (a lone point, or points that all map to one pixel) is drawn as a dot.
void DrawPolylines(QPainter& painter, const Polylines& lines);
