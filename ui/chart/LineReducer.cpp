#include "LineReducer.h"

#include <algorithm>
#include <cmath>

namespace {

// Far outside any widget, but safe to round to an integer column.
constexpr double PixelLimit = 1e7;

struct Mapper {
    const PixelMapping& m;

    // False for a point that cannot be placed (NaN or infinite value).
    bool Map(const PointList::Point& point, QPointF& pixel) const {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
        const double px = m.x.ToPixel(point.x, m.plot.left(), m.plot.width());
        const double py = m.y.ToPixel(point.y, m.plot.bottom(), -m.plot.height());
        pixel = QPointF(std::clamp(px, -PixelLimit, PixelLimit), std::clamp(py, -PixelLimit, PixelLimit));
        return true;
    }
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

// The points of the current pixel column that shape its part of the line.
class Column {
public:
    bool Holds(double columnIndex) const { return open_ && columnIndex == index_; }

    void Start(double columnIndex, const QPointF& pixel) {
        open_ = true;
        index_ = columnIndex;
        first_ = lowest_ = highest_ = last_ = pixel;
        lowestOrder_ = highestOrder_ = order_ = 0;
    }

    void Add(const QPointF& pixel) {
        ++order_;
        // Pixel Y grows downwards: "lowest" is the smallest pixel Y here.
        if (pixel.y() < lowest_.y()) {
            lowest_ = pixel;
            lowestOrder_ = order_;
        }
        if (pixel.y() > highest_.y()) {
            highest_ = pixel;
            highestOrder_ = order_;
        }
        last_ = pixel;
    }

    void Flush(LineBuilder& line) {
        if (!open_) return;
        open_ = false;
        line.Add(first_);
        const bool lowestFirst = lowestOrder_ <= highestOrder_;
        const auto addInner = [&](const QPointF& pixel, long order) {
            if (order != 0 && order != order_) line.Add(pixel);
        };
        addInner(lowestFirst ? lowest_ : highest_, lowestFirst ? lowestOrder_ : highestOrder_);
        addInner(lowestFirst ? highest_ : lowest_, lowestFirst ? highestOrder_ : lowestOrder_);
        if (order_ != 0) line.Add(last_);
    }

private:
    bool open_ = false;
    double index_ = 0;
    QPointF first_, lowest_, highest_, last_;
    long lowestOrder_ = 0, highestOrder_ = 0, order_ = 0;
};

}  // namespace

Polylines FullPolylines(const PointList& points, const PixelMapping& mapping) {
    const Mapper mapper{mapping};
    LineBuilder line;
    points.ForEach([&](const PointList::Point& point) {
        QPointF pixel;
        if (mapper.Map(point, pixel))
            line.Add(pixel);
        else
            line.Break();
    });
    return line.Take();
}

Polylines ReduceToPixelColumns(const PointList& points, const PixelMapping& mapping) {
    const Mapper mapper{mapping};
    LineBuilder line;
    Column column;
    points.ForEach([&](const PointList::Point& point) {
        QPointF pixel;
        if (!mapper.Map(point, pixel)) {
            column.Flush(line);
            line.Break();
            return;
        }
        const double columnIndex = std::floor(pixel.x());
        if (column.Holds(columnIndex)) {
            column.Add(pixel);
        } else {
            column.Flush(line);
            column.Start(columnIndex, pixel);
        }
    });
    column.Flush(line);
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
