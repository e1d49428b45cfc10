#include "LineReducer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Far outside any widget, but safe to round to an integer column.
constexpr double PixelLimit = 1e7;

double ClampPixel(double pixel) { return std::clamp(pixel, -PixelLimit, PixelLimit); }

struct Mapper {
    AxisScale::Linear x;
    AxisScale::Linear y;

    explicit Mapper(const PixelMapping& m)
        : x(m.x.ToPixelLinear(m.plot.left(), m.plot.width())),
          y(m.y.ToPixelLinear(m.plot.bottom(), -m.plot.height())) {}

    static bool Placeable(const PointList::Point& point) {
        return std::isfinite(point.x) && std::isfinite(point.y);
    }
    double X(double value) const { return ClampPixel(x(value)); }
    QPointF Map(const PointList::Point& point) const { return QPointF(X(point.x), ClampPixel(y(point.y))); }
};

// Collects polylines, starting a new one after each break.
class LineBuilder {
public:
    void Add(const QPointF& pixel) {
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
std::int64_t ColumnOf(const Mapper& mapper, double x) {
    return static_cast<std::int64_t>(mapper.X(x) + PixelLimit);
}

// The points of the current pixel column that shape its part of the line,
// with their list positions: compared by their values, mapped to pixels
// only when the column is done.
class Column {
public:
    bool Holds(std::int64_t index) const { return open_ && index == index_; }

    void Start(std::int64_t index, const PointList::Point& point, std::size_t position) {
        open_ = true;
        index_ = index;
        first_ = lowest_ = highest_ = last_ = point;
        firstAt_ = lowestAt_ = highestAt_ = lastAt_ = position;
    }

    void Add(const PointList::Point& point, std::size_t position) {
        if (point.y < lowest_.y) {
            lowest_ = point;
            lowestAt_ = position;
        }
        if (point.y > highest_.y) {
            highest_ = point;
            highestAt_ = position;
        }
        last_ = point;
        lastAt_ = position;
    }

    void Flush(LineBuilder& line, const Mapper& mapper) {
        if (!open_) return;
        open_ = false;
        line.Add(mapper.Map(first_));
        const bool lowestFirst = lowestAt_ <= highestAt_;
        const auto addInner = [&](const PointList::Point& point, std::size_t position) {
            if (position != firstAt_ && position != lastAt_) line.Add(mapper.Map(point));
        };
        addInner(lowestFirst ? lowest_ : highest_, lowestFirst ? lowestAt_ : highestAt_);
        if (lowestAt_ != highestAt_) addInner(lowestFirst ? highest_ : lowest_, lowestFirst ? highestAt_ : lowestAt_);
        if (lastAt_ != firstAt_) line.Add(mapper.Map(last_));
    }

private:
    bool open_ = false;
    std::int64_t index_ = 0;
    PointList::Point first_{}, lowest_{}, highest_{}, last_{};
    std::size_t firstAt_ = 0, lowestAt_ = 0, highestAt_ = 0, lastAt_ = 0;
};

void AddPoint(Column& column, LineBuilder& line, const Mapper& mapper, const PointList::Point& point,
              std::size_t position) {
    if (!Mapper::Placeable(point)) {
        column.Flush(line, mapper);
        line.Break();
        return;
    }
    const std::int64_t index = ColumnOf(mapper, point.x);
    if (column.Holds(index)) {
        column.Add(point, position);
    } else {
        column.Flush(line, mapper);
        column.Start(index, point, position);
    }
}

}  // namespace

Polylines FullPolylines(const PointList& points, const PixelMapping& mapping) {
    const Mapper mapper(mapping);
    LineBuilder line;
    points.ForEach([&](const PointList::Point& point) {
        if (Mapper::Placeable(point))
            line.Add(mapper.Map(point));
        else
            line.Break();
    });
    return line.Take();
}

Polylines ReduceToPixelColumns(const PointList& points, const PixelMapping& mapping) {
    const Mapper mapper(mapping);
    LineBuilder line;
    Column column;
    std::size_t start = 0;  // list position of the run's first point
    points.ForEachRun([&](const PointList::Run& run) {
        if (run.count == 0) return;
        const PointList::Point& first = run.points[0];
        const PointList::Point& last = run.points[run.count - 1];
        if (run.plain && ColumnOf(mapper, first.x) == ColumnOf(mapper, last.x)) {
            // The whole run falls into one column: its summary is enough.
            AddPoint(column, line, mapper, first, start);
            column.Add(run.points[run.lowest], start + run.lowest);
            column.Add(run.points[run.highest], start + run.highest);
            column.Add(last, start + run.count - 1);
        } else {
            for (std::size_t i = 0; i < run.count; ++i) AddPoint(column, line, mapper, run.points[i], start + i);
        }
        start += run.count;
    });
    column.Flush(line, mapper);
    return line.Take();
}

void DrawPolylines(QPainter& painter, const Polylines& lines) {
    for (const QPolygonF& line : lines) {
        const bool onOneSpot = std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p == line.front(); });
        if (onOneSpot)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    }
}
