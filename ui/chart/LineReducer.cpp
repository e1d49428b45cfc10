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

// The points of the current pixel column that shape its part of the line:
// compared by their values, mapped to pixels only when the column is done.
class Column {
public:
    bool Holds(std::int64_t index) const { return open_ && index == index_; }

    void Start(std::int64_t index, const PointList::Point& point) {
        open_ = true;
        index_ = index;
        first_ = lowest_ = highest_ = last_ = point;
        lowestOrder_ = highestOrder_ = order_ = 0;
    }

    void Add(const PointList::Point& point) {
        ++order_;
        if (point.y < lowest_.y) {
            lowest_ = point;
            lowestOrder_ = order_;
        }
        if (point.y > highest_.y) {
            highest_ = point;
            highestOrder_ = order_;
        }
        last_ = point;
    }

    void Flush(LineBuilder& line, const Mapper& mapper) {
        if (!open_) return;
        open_ = false;
        line.Add(mapper.Map(first_));
        const bool lowestFirst = lowestOrder_ <= highestOrder_;
        const auto addInner = [&](const PointList::Point& point, std::int64_t order) {
            if (order != 0 && order != order_) line.Add(mapper.Map(point));
        };
        addInner(lowestFirst ? lowest_ : highest_, lowestFirst ? lowestOrder_ : highestOrder_);
        addInner(lowestFirst ? highest_ : lowest_, lowestFirst ? highestOrder_ : lowestOrder_);
        if (order_ != 0) line.Add(mapper.Map(last_));
    }

private:
    bool open_ = false;
    std::int64_t index_ = 0;
    PointList::Point first_{}, lowest_{}, highest_{}, last_{};
    std::int64_t lowestOrder_ = 0, highestOrder_ = 0, order_ = 0;
};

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
    points.ForEach([&](const PointList::Point& point) {
        if (!Mapper::Placeable(point)) {
            column.Flush(line, mapper);
            line.Break();
            return;
        }
        // Truncation of a positive number: the floor, without a library call.
        const auto index = static_cast<std::int64_t>(mapper.X(point.x) + PixelLimit);
        if (column.Holds(index)) {
            column.Add(point);
        } else {
            column.Flush(line, mapper);
            column.Start(index, point);
        }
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
