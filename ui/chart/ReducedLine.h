#pragma once

#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/chart/AxisScale.h"
#include "ui/chart/PointTree.h"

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
Polylines ReduceToPixelColumns(const PointTree& points, const PixelMapping& mapping);

// The same reduction, kept as its pixel columns, so that after insertions
// only the columns around the inserted points are reduced anew.
class ReducedLine {
public:
    // Many points in view are read in parts, each on a thread of its own,
    // up to `threads` at once; parts are parted among the points in view.
    // The line comes out the same however many.
    explicit ReducedLine(const PointTree& points, const PixelMapping& mapping, std::size_t threads = 1);
    // Fewer points than this to a part, and handing them to another thread
    // costs about as much as reading them.
    static constexpr std::size_t PointsWorthAThread = 1 << 16;
    static constexpr std::size_t PartsPerThread = 4;
    // Read in `parts` parts, however few points.
    struct Parts {
        std::size_t count;
    };
    ReducedLine(const PointTree& points, const PixelMapping& mapping, Parts parts);

    // Brings the columns up to date after `inserted` points, every one
    // placeable and with X in [lowX, highX], went into `points`, whose X
    // (of every point, placeable or not) ascends. False when only a new
    // reduction can do that.
    bool Update(const PointTree& points, double lowX, double highX, std::size_t inserted);
    // Takes in one placeable point that went into the list at `position`,
    // with X within the X axis, without reading the list: exact only while
    // the list holds no point that breaks the line. False when the columns
    // cannot follow X.
    bool Insert(const ChartPoint& point, std::size_t position);
    // Moves the columns to `mapping` and takes in the points appended to the
    // list since (those after Covered()), while the list holds no point that
    // breaks the line. Columns are by X alone, so a new Y axis keeps them as
    // they are; under a new X axis a column is read again only where a
    // column edge now falls among its points, and then mostly only the few
    // points that change sides. False when only a new reduction can do that.
    bool Remap(const PointTree& points, const PixelMapping& mapping);

    const PixelMapping& Mapping() const { return mapping_; }
    // The points of the list the columns hold: the first Covered().
    std::size_t Covered() const { return covered_; }
    Polylines Lines() const;

    // The points of one pixel column that shape the line, with the breaks
    // up to the next column; `start` is the position of the first.
    struct Column {
        std::int64_t index;
        std::size_t start;
        PointSummary points;
        PointTree::Hint leaf{};  // of its first point, once looked for
    };

private:
    // Reads the columns in `parts` parts; when 0, in as many as pay, up to `threads`.
    void Read(const PointTree& points, std::size_t parts, std::size_t threads);
    // Whether columns follow X, as insertions need: not on an empty plot.
    bool ColumnsFollowX() const;
    // The first column whose index is not below `index`.
    std::vector<Column>::iterator ColumnFrom(std::int64_t index);

    PixelMapping mapping_;
    std::vector<Column> columns_;  // in list order, so by ascending index
    std::size_t covered_ = 0;
};

// Draws the lines with the painter's pen; a line that stays on one spot
// (a lone point, or points that all map to one pixel) is drawn as a dot.
void DrawPolylines(QPainter& painter, const Polylines& lines);

}  // namespace chart
