#include "PointList.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {

// First index in [0, count) whose element's X is greater than x, assuming
// ascending X. Plain bisection: it terminates on any input, NaN included.
template <typename XAt>
std::size_t UpperBound(std::size_t count, double x, XAt xAt) {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (x < xAt(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

template <typename T>
void InsertAt(std::vector<T>& items, std::size_t offset, T item) {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(item));
}

}  // namespace

std::size_t PointList::Insert(double x, double y, const std::string& label,
                              core::TColor colour) {
    Place place = FindInsertPlace(x);
    if (place.chunk == chunks_.size()) {
        chunks_.emplace_back();
        starts_.push_back(size_);
    }
    SplitIfFull(place);

    Chunk& chunk = chunks_[place.chunk];
    InsertAt(chunk.points, place.offset, Point{x, y});
    chunk.Summarise(place.offset);
    if (!label.empty() && chunk.labels.empty()) chunk.labels.resize(chunk.points.size() - 1);
    if (!chunk.labels.empty()) InsertAt(chunk.labels, place.offset, label);
    if (colour != core::SeriesColour && chunk.colours.empty())
        chunk.colours.resize(chunk.points.size() - 1, core::SeriesColour);
    if (!chunk.colours.empty()) InsertAt(chunk.colours, place.offset, colour);

    for (std::size_t later = place.chunk + 1; later < starts_.size(); ++later) ++starts_[later];
    ++size_;
    if (std::isfinite(x) && std::isfinite(y)) bounds_.Include(Bounds{true, x, x, y, y});
    return starts_[place.chunk] + place.offset;
}

void PointList::Clear() {
    chunks_.clear();
    starts_.clear();
    size_ = 0;
    bounds_ = Bounds{};
}

PointList::Point PointList::At(std::size_t position) const {
    const Place place = Locate(position);
    return chunks_[place.chunk].points[place.offset];
}

std::string PointList::LabelAt(std::size_t position) const {
    const Place place = Locate(position);
    const Chunk& chunk = chunks_[place.chunk];
    return chunk.labels.empty() ? std::string() : chunk.labels[place.offset];
}

core::TColor PointList::ColourAt(std::size_t position) const {
    const Place place = Locate(position);
    const Chunk& chunk = chunks_[place.chunk];
    return chunk.colours.empty() ? core::SeriesColour : chunk.colours[place.offset];
}

PointList::Place PointList::FindInsertPlace(double x) const {
    if (chunks_.empty()) return {0, 0};
    const Chunk& last = chunks_.back();
    // The common case, and the rule for a value that compares with nothing (NaN).
    if (!(x < last.points.back().x)) {
        if (last.points.size() < ChunkCapacity) return {chunks_.size() - 1, last.points.size()};
        return {chunks_.size(), 0};
    }
    const std::size_t chunk = UpperBound(chunks_.size(), x, [this](std::size_t c) {
        return chunks_[c].points.back().x;
    });
    if (chunk == chunks_.size()) return {chunks_.size() - 1, chunks_.back().points.size()};
    const std::vector<Point>& points = chunks_[chunk].points;
    return {chunk, UpperBound(points.size(), x, [&points](std::size_t i) { return points[i].x; })};
}

PointList::Place PointList::Locate(std::size_t position) const {
    if (position >= size_) throw std::out_of_range("point position out of range");
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    const auto chunk = static_cast<std::size_t>(after - starts_.begin()) - 1;
    return {chunk, position - starts_[chunk]};
}

void PointList::SplitIfFull(Place& place) {
    Chunk& full = chunks_[place.chunk];
    if (full.points.size() < ChunkCapacity) return;

    const std::size_t half = full.points.size() / 2;
    const auto tail = static_cast<std::ptrdiff_t>(half);
    Chunk upper;
    upper.points.assign(full.points.begin() + tail, full.points.end());
    full.points.resize(half);
    if (!full.labels.empty()) {
        upper.labels.assign(std::make_move_iterator(full.labels.begin() + tail),
                            std::make_move_iterator(full.labels.end()));
        full.labels.resize(half);
    }
    if (!full.colours.empty()) {
        upper.colours.assign(full.colours.begin() + tail, full.colours.end());
        full.colours.resize(half);
    }
    full.Summarise();
    upper.Summarise();
    const std::size_t upperStart = starts_[place.chunk] + half;
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(place.chunk + 1), std::move(upper));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(place.chunk + 1), upperStart);
    if (place.offset > half) {
        ++place.chunk;
        place.offset -= half;
    }
}

void PointList::Chunk::Summarise() {
    plain = true;
    lowest = highest = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& point = points[i];
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || (i > 0 && points[i - 1].x > point.x)) {
            plain = false;
            return;
        }
        if (point.y < points[lowest].y) lowest = i;
        if (point.y > points[highest].y) highest = i;
    }
}

void PointList::Chunk::Summarise(std::size_t inserted) {
    if (points.size() == 1) {
        plain = true;
        lowest = highest = 0;
    } else {
        // The points from `inserted` on moved up by one.
        if (lowest >= inserted) ++lowest;
        if (highest >= inserted) ++highest;
    }
    if (!plain) return;
    const Point& point = points[inserted];
    const bool finite = std::isfinite(point.x) && std::isfinite(point.y);
    const bool inOrder = (inserted == 0 || points[inserted - 1].x <= point.x) &&
                         (inserted + 1 == points.size() || point.x <= points[inserted + 1].x);
    if (!finite || !inOrder) {
        plain = false;
        return;
    }
    if (point.y < points[lowest].y) lowest = inserted;
    if (point.y > points[highest].y) highest = inserted;
}

void PointList::Bounds::Include(const Bounds& other) {
    if (!other.any) return;
    if (!any) {
        *this = other;
        return;
    }
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
}
