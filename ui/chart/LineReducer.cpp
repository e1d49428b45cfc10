/*
 * Thins a point list to what shows at pixel resolution. ReduceToPixelColumns walks the list,
 * taking summarised runs whole where it can and single points elsewhere, and gathers them in
 * Column. When the pixel column changes, Column maps the few points it kept through Mapper and
 * passes them to LineBuilder, which cuts the line at breaks.
 */
#include "ui/chart/LineReducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace chart {

namespace {

// Far outside any widget, but safe to round to an integer column.
constexpr double PixelLimit = 1e7;

double ClampPixel(double pixel) { return std::clamp(pixel, -PixelLimit, PixelLimit); }

// The linear forms are worked out once and reused for each point. Y starts at the plot's bottom
// with a negative height, so larger values land higher.
struct Mapper {
    AxisScale::Linear x;
    AxisScale::Linear y;

    explicit Mapper(const PixelMapping& m)
        : x(m.x.ToPixelLinear(m.plot.left(), m.plot.width())),
          y(m.y.ToPixelLinear(m.plot.bottom(), -m.plot.height())) {}

    // Column indexes and drawn points share this clamp, so a point is filed under the column it is
    // drawn in.
    double X(double value) const { return ClampPixel(x(value)); }
    QPointF Map(const PointList::Point& point) const { return QPointF(X(point.x), ClampPixel(y(point.y))); }
};

// Collects polylines, starting a new one after each break.
class LineBuilder {
public:
    void Add(const QPointF& pixel) {
        // A polyline begins when a point arrives, not at the break, so repeated or trailing breaks
        // leave no empty polylines. DrawPolylines relies on that when it calls front().
        if (lines_.empty() || broken_) lines_.emplace_back();
        broken_ = false;
        lines_.back().append(pixel);
    }
    void Break() { broken_ = true; }
    Polylines Take() { return std::move(lines_); }

private:
    Polylines lines_;
    bool broken_ = true;
};

// Truncation of a positive number: the floor, without a library call.
std::int64_t ColumnOf(const Mapper& mapper, double x) { return static_cast<std::int64_t>(mapper.X(x) + PixelLimit); }

// The points of the current pixel column that shape its part of the line,
// with their list positions: compared by their values, mapped to pixels
// only when the column is done.
class Column {
public:
    void Add(const PointSummary::At& at, std::int64_t index, LineBuilder& line, const Mapper& mapper) {
        if (open_ && index == index_) {
            points_.AddPlaced(at);
            return;
        }
        Flush(line, mapper);
        open_ = true;
        index_ = index;
        points_ = PointSummary{};
        points_.AddPlaced(at);
    }

    void Break(LineBuilder& line) {
        // A break inside an open column is kept in the summary, so that Flush can put it between
        // the right points.
        if (open_)
            points_.AddBreak();
        else
            line.Break();
    }

    void Flush(LineBuilder& line, const Mapper& mapper) {
        if (!open_) return;
        open_ = false;
        Draw(points_.head, line, mapper);
        if (points_.broken) line.Break();
        Draw(points_.rest, line, mapper);
        if (points_.endsBroken) line.Break();
    }

private:
    static void Draw(const PointSummary::Piece& piece, LineBuilder& line, const Mapper& mapper) {
        if (!piece.any) return;
        line.Add(mapper.Map(piece.first.point));
        const PointSummary::At& lowest = piece.lowest;
        const PointSummary::At& highest = piece.highest;
        // The extremes go out in list order, so the line runs the way the data does. Values 3, 4,
        // 9, 5, 1 give 3, 9, 1: the lowest is also the last and is not added twice.
        const bool lowestFirst = lowest.position <= highest.position;
        const auto addInner = [&](const PointSummary::At& at) {
            if (at.position != piece.first.position && at.position != piece.last.position)
                line.Add(mapper.Map(at.point));
        };
        addInner(lowestFirst ? lowest : highest);
        if (lowest.position != highest.position) addInner(lowestFirst ? highest : lowest);
        if (piece.last.position != piece.first.position) line.Add(mapper.Map(piece.last.point));
    }

    bool open_ = false;
    std::int64_t index_ = 0;
    PointSummary points_;
};

}  // namespace

Polylines ReduceToPixelColumns(const PointList& points, const PixelMapping& mapping) {
    const Mapper mapper(mapping);
    LineBuilder line;
    Column column;
    // Returns true once the run is dealt with, and false when its points need a closer look.
    const auto whole = [&](const PointSummary& run, std::size_t start) {
        if (!run.AnyPlaced()) {
            if (run.broken) column.Break(line);
            return true;
        }
        // Without ascending X, the ends could share a column while points between them lie
        // elsewhere.
        if (!run.ascending) return false;
        // Ascending X: the whole run falls into one column when its ends do.
        const std::int64_t index = ColumnOf(mapper, run.FirstPlaced().point.x);
        if (index != ColumnOf(mapper, run.LastPlaced().point.x)) return false;
        PointSummary::Replay(
            run,
            start,
            [&](const PointSummary::At& at) { column.Add(at, index, line, mapper); },
            [&] { column.Break(line); });
        return true;
    };
    const auto each = [&](const PointList::Point& point, std::size_t position) {
        if (ChartPoint::Placeable(point))
            column.Add({point, position}, ColumnOf(mapper, point.x), line, mapper);
        else
            column.Break(line);
    };
    points.Walk(whole, each);
    // The last column is still open after the walk; without this its points would be missing.
    column.Flush(line, mapper);
    return line.Take();
}

void DrawPolylines(QPainter& painter, const Polylines& lines) {
    for (const QPolygonF& line : lines) {
        const bool onOneSpot =
            std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p == line.front(); });
        // A polyline with no extent is drawn as a point so that it still shows.
        if (onOneSpot)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    }
}

}  // namespace chart
