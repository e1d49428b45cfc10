#include "ui/chart/ReducedLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "ui/chart/RunTogether.h"

namespace chart {

namespace {

// Far outside any widget, but safe to round to an integer column. Lines
// are cut where they leave the square of this size around the plot.
constexpr double PixelLimit = 1e7;
// Pixels of values far outside a zoomed view stay finite, so that a line
// to them is cut where it crosses the square, at its true slope.
constexpr double FarPixel = 1e300;

double ClampPixel(double pixel) { return std::clamp(pixel, -PixelLimit, PixelLimit); }

struct Mapper {
    AxisScale::Linear x;
    AxisScale::Linear y;
    // Columns end a little beyond the plot: the points left of it (or right
    // of it) share one column, so that a zoom costs no more than the whole
    // chart. The segments between those points lie outside the plot; only
    // the one from the last of them into the plot shows, at its true slope.
    double firstColumn, lastColumn;

    explicit Mapper(const PixelMapping& m)
        : x(m.x.ToPixelLinear(m.plot.left(), m.plot.width())),
          y(m.y.ToPixelLinear(m.plot.bottom(), -m.plot.height())),
          firstColumn(ClampPixel(std::floor(m.plot.left()) - 2)),
          lastColumn(ClampPixel(std::ceil(m.plot.right()) + 2)) {}

    double X(double value) const { return std::clamp(x(value), firstColumn, lastColumn); }
    QPointF Map(const PointTree::Point& point) const {
        return QPointF(std::clamp(x(point.x), -FarPixel, FarPixel), std::clamp(y(point.y), -FarPixel, FarPixel));
    }
};

// The part of the segment from `a` to `b` inside the square of PixelLimit
// (Liang and Barsky's clipping); false when none is. An end inside stays
// exactly as it was.
bool ClipToLimit(QPointF& a, QPointF& b) {
    double enter = 0.0, leave = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const auto edge = [&](double towards, double room) {
        // towards * t <= room along the segment.
        if (towards == 0.0) return room >= 0.0;
        const double t = room / towards;
        if (towards < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    if (!edge(-dx, a.x() + PixelLimit) || !edge(dx, PixelLimit - a.x()) || !edge(-dy, a.y() + PixelLimit) ||
        !edge(dy, PixelLimit - a.y()))
        return false;
    const QPointF from = a;
    if (leave < 1.0) b = QPointF(from.x() + leave * dx, from.y() + leave * dy);
    if (enter > 0.0) a = QPointF(from.x() + enter * dx, from.y() + enter * dy);
    return true;
}

bool InsideLimit(const QPointF& p) { return std::fabs(p.x()) <= PixelLimit && std::fabs(p.y()) <= PixelLimit; }

// Collects polylines, starting a new one after each break and where a line
// comes back into the square of PixelLimit. A point on the spot of the one
// before is left out: a painter leaves out the last pixel of a polyline
// that ends on the spot it already reached.
class LineBuilder {
public:
    void Add(const QPointF& pixel) {
        if (broken_) {
            broken_ = false;
            last_ = pixel;
            open_ = InsideLimit(pixel);
            if (open_) lines_.emplace_back().append(pixel);
            return;
        }
        QPointF from = last_, to = pixel;
        last_ = pixel;
        // Both ends inside: nothing to cut, and most segments are so.
        if (!open_ || !InsideLimit(pixel)) {
            if (!ClipToLimit(from, to)) {
                open_ = false;
                return;
            }
            if (!open_) lines_.emplace_back().append(from);
            open_ = InsideLimit(pixel);
        }
        if (lines_.back().back() != to) lines_.back().append(to);
    }
    void Break() { broken_ = true; }
    Polylines Take() { return std::move(lines_); }

private:
    Polylines lines_;
    QPointF last_;
    bool broken_ = true;
    bool open_ = false;  // the last line goes on from last_
};

// Truncation of a positive number: the floor, without a library call.
std::int64_t ColumnOf(const Mapper& mapper, double x) { return static_cast<std::int64_t>(mapper.X(x) + PixelLimit); }

// The earliest lowest and highest of run[first, to), the ones asked for,
// set to `first`; from the leaf's block extremes when `run` is a leaf's
// points.
void FindExtremes(std::span<const PointTree::Point> run,
                  const PointTree::LeafExtremes* leaf,
                  std::size_t first,
                  std::size_t to,
                  std::size_t* lowest,
                  std::size_t* highest) {
    if (leaf != nullptr) {
        leaf->Find(first, to, lowest, highest);
        return;
    }
    if (lowest != nullptr) FindExtreme(run, first + 1, to, *lowest, std::less<>{});
    if (highest != nullptr) FindExtreme(run, first + 1, to, *highest, std::greater<>{});
}

// Gathers the points that shape each pixel column, compared by their
// values and mapped to pixels only when the line is drawn. A column that a
// break leads into is one piece: a run's summary joins everything after its
// first break, so the columns come out the same however the points are
// split into runs.
class ColumnCollector {
public:
    ColumnCollector(std::vector<ReducedLine::Column>& columns, bool afterBreak)
        : columns_(columns), afterBreak_(afterBreak) {}

    void Add(const PointSummary::At& at, std::int64_t index) {
        if (columns_.empty() || !open_ || columns_.back().index != index) {
            Settle();
            columns_.push_back({index, at.position, PointSummary{}});
            if (afterBreak_) columns_.back().points.AddBreak();
            open_ = true;
        }
        columns_.back().points.AddPlaced(at);
        afterBreak_ = false;
    }

    // Takes `run`, which holds no break and falls into column `index`, when
    // it goes on the piece that column ends with; false otherwise.
    bool Extend(const PointSummary& run, std::size_t start, std::int64_t index) {
        if (run.broken || !run.head.any || Joined(index) == nullptr) return false;
        PointSummary& points = columns_.back().points;
        PointSummary::Piece& piece = points.broken ? points.rest : points.head;
        const auto shifted = [start](const PointSummary::At& at) {
            return PointSummary::At{at.point, at.position + start};
        };
        // Equal values keep the earlier point, the one already in.
        if (run.head.lowest.point.y < piece.lowest.point.y) piece.lowest = shifted(run.head.lowest);
        if (run.head.highest.point.y > piece.highest.point.y) piece.highest = shifted(run.head.highest);
        piece.last = shifted(run.head.last);
        return true;
    }

    // A break before the first column draws nothing: a line starts there anyway.
    void Break() {
        if (open_) columns_.back().points.AddBreak();
        afterBreak_ = true;
    }

    // The piece of column `index` that a point added now goes on, when it
    // already holds points.
    const PointSummary::Piece* Joined(std::int64_t index) const {
        if (columns_.empty() || !open_ || afterBreak_ || columns_.back().index != index) return nullptr;
        const PointSummary& points = columns_.back().points;
        const PointSummary::Piece& piece = points.broken ? points.rest : points.head;
        return piece.any ? &piece : nullptr;
    }

    // The points of `part`, which start the last column and whose first,
    // last and the extremes not asked for went in, lie between `low` and
    // `high`. They are looked at for the extremes asked for once the column
    // is complete, and only when those bounds say they may hold one.
    // `part` begins at `offset` of `run`, whose extremes `leaf` finds, if any.
    void Defer(std::span<const PointTree::Point> run,
               const PointTree::LeafExtremes* leaf,
               std::size_t offset,
               std::size_t start,
               bool lowest,
               bool highest,
               double low,
               double high) {
        const PointSummary& points = columns_.back().points;
        const auto kept = leaf != nullptr ? std::optional(*leaf) : std::nullopt;
        deferred_ = Deferred{run, kept, offset, start, lowest, highest, low, high, columns_.size() - 1, points.broken};
    }

    // Settles what waits; the columns are complete.
    void Settle() {
        if (!deferred_) return;
        const Deferred d = *deferred_;
        deferred_.reset();
        PointSummary& points = columns_[d.column].points;
        PointSummary::Piece& piece = d.rest ? points.rest : points.head;
        // The part comes first: of equal values, its point is kept.
        std::size_t lowest = d.offset, highest = d.offset;
        const bool findLowest = d.lowest && d.low <= piece.lowest.point.y;
        const bool findHighest = d.highest && d.high >= piece.highest.point.y;
        if (!findLowest && !findHighest) return;
        FindExtremes(d.run,
                     d.leaf ? &*d.leaf : nullptr,
                     d.offset,
                     d.run.size(),
                     findLowest ? &lowest : nullptr,
                     findHighest ? &highest : nullptr);
        const auto at = [&](std::size_t i) { return PointSummary::At{d.run[i], d.start + i - d.offset}; };
        if (findLowest && d.run[lowest].y <= piece.lowest.point.y) piece.lowest = at(lowest);
        if (findHighest && d.run[highest].y >= piece.highest.point.y) piece.highest = at(highest);
    }

private:
    struct Deferred {
        std::span<const PointTree::Point> run;
        std::optional<PointTree::LeafExtremes> leaf;  // kept: the walk's goes
        std::size_t offset;
        std::size_t start;
        bool lowest, highest;
        double low, high;
        std::size_t column;
        bool rest;
    };
    std::vector<ReducedLine::Column>& columns_;
    bool open_ = false;
    bool afterBreak_;
    std::optional<Deferred> deferred_;
};

// A run of placeable points in ascending X, parted into the columns its
// points fall into; only each part's first, lowest, highest and last point
// go in, as if all had. With the run's summary (`known`), a part that holds
// the run's lowest or highest point takes it from there, the first part
// needs no lowest or highest where the column's points before it already
// reach beyond the run's, and the last part's wait until its column is
// complete, as the same holds there: so mostly a column edge reads only the
// few points around it.
void AddAscending(ColumnCollector& column,
                  const Mapper& mapper,
                  std::span<const PointTree::Point> run,
                  const PointTree::LeafExtremes* leaf,
                  std::size_t start,
                  const PointSummary::Piece* known) {
    // The points the summary names are at hand: read from the run, each
    // would wait for memory.
    const auto pointAt = [&](std::size_t i) -> const PointTree::Point& {
        if (known != nullptr)
            for (const PointSummary::At* at : {&known->first, &known->lowest, &known->highest, &known->last})
                if (at->position == i) return at->point;
        return run[i];
    };
    for (std::size_t first = 0; first < run.size();) {
        const std::int64_t index = ColumnOf(mapper, pointAt(first).x);
        const auto inColumn = [&](std::size_t i) { return ColumnOf(mapper, run[i].x) == index; };
        std::size_t low = first + 1, high = run.size();  // the column ends in [low, high]
        if (low < high) {
            // First where X spread evenly would put the edge, and the point
            // next to it: a bisection's reads each wait for memory, these
            // mostly find the edge in one cache line.
            const double from = mapper.X(pointAt(first).x);
            const double share =
                (static_cast<double>(index) + 1 - PixelLimit - from) / (mapper.X(pointAt(run.size() - 1).x) - from);
            const double ahead = std::ceil(share * static_cast<double>(run.size() - 1 - first));
            const std::size_t guess = std::isfinite(ahead) && ahead >= 1
                                          ? std::min(first + static_cast<std::size_t>(std::min(ahead, 1e9)), high - 1)
                                          : low;
            if (inColumn(guess)) {
                low = guess + 1;
                if (low < high && !inColumn(low)) high = low;
            } else {
                high = guess;
                if (guess > low && inColumn(guess - 1)) low = guess;
            }
        }
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (inColumn(middle))
                low = middle + 1;
            else
                high = middle;
        }
        const auto inPart = [&](const PointSummary::At& at) { return at.position >= first && at.position < low; };
        bool needLowest = true, needHighest = true;
        std::size_t lowest = first, highest = first;
        const bool last = low == run.size();
        if (known != nullptr) {
            if (inPart(known->lowest)) {
                lowest = known->lowest.position;
                needLowest = false;
            }
            if (inPart(known->highest)) {
                highest = known->highest.position;
                needHighest = false;
            }
            // Equal values keep the earlier point, the one already in.
            const PointSummary::Piece* before = first == 0 ? column.Joined(index) : nullptr;
            if (before != nullptr && before->lowest.point.y <= known->lowest.point.y) needLowest = false;
            if (before != nullptr && before->highest.point.y >= known->highest.point.y) needHighest = false;
        }
        const bool deferred = known != nullptr && last && first > 0 && (needLowest || needHighest);
        if (!deferred && (needLowest || needHighest))
            FindExtremes(run, leaf, first, low, needLowest ? &lowest : nullptr, needHighest ? &highest : nullptr);
        for (const std::size_t i : {first, std::min(lowest, highest), std::max(lowest, highest), low - 1})
            column.Add({pointAt(i), start + i}, index);
        if (deferred)
            column.Defer(run,
                         leaf,
                         first,
                         start + first,
                         needLowest,
                         needHighest,
                         known->lowest.point.y,
                         known->highest.point.y);
        first = low;
    }
}

void Collect(const PointTree& points,
             const Mapper& mapper,
             std::size_t begin,
             std::size_t end,
             std::vector<ReducedLine::Column>& columns,
             bool afterBreak) {
    ColumnCollector column(columns, afterBreak);
    // The last run declined whole: its points come next, one by one.
    PointSummary declined;
    std::size_t declinedStart = 0;
    using Offer = PointTree::Offer;
    const auto whole = [&](const PointSummary& run, std::size_t start) {
        // Its points come next, one run of them.
        const auto decline = [&](Offer offer) {
            declined = run;
            declinedStart = start;
            return offer;
        };
        if (!run.AnyPlaced()) {
            if (run.broken) column.Break();
            return Offer::Taken;
        }
        if (run.ascending) {
            // Ascending X: the whole run falls into one column when its ends do.
            const std::int64_t first = ColumnOf(mapper, run.FirstPlaced().point.x);
            const std::int64_t last = ColumnOf(mapper, run.LastPlaced().point.x);
            if (first == last) {
                if (column.Extend(run, start, first)) return Offer::Taken;
                PointSummary::Replay(
                    run, start, [&](const PointSummary::At& at) { column.Add(at, first); }, [&] { column.Break(); });
                return Offer::Taken;
            }
            // One column edge among plain points: a few reads find it, and
            // the blocks' extremes most of the rest.
            if (last == first + 1 && !run.broken) return decline(Offer::AsPoints);
        }
        return run.count <= PointTree::SubBlock ? decline(Offer::InParts) : Offer::InParts;
    };
    const auto one = [&](const PointTree::Point& point, std::size_t position) {
        if (ChartPoint::Placeable(point))
            column.Add({point, position}, ColumnOf(mapper, point.x));
        else
            column.Break();
    };
    const auto each =
        [&](std::span<const PointTree::Point> run, std::size_t start, const PointTree::LeafExtremes* leaf) {
            // Runs of placeable points in ascending X, most of them: a block's
            // or a leaf's summary says so.
            if (declinedStart == start && declined.count == run.size()) {
                declined.count = 0;
                if (!declined.broken && declined.ascending && declined.head.any) {
                    AddAscending(column, mapper, run, leaf, start, &declined.head);
                    return;
                }
            }
            bool plain = true;
            for (std::size_t i = 0; i < run.size() && plain; ++i)
                plain = ChartPoint::Placeable(run[i]) && (i == 0 || run[i - 1].x <= run[i].x);
            if (!plain) {
                for (std::size_t i = 0; i < run.size(); ++i) one(run[i], start + i);
                return;
            }
            AddAscending(column, mapper, run, nullptr, start, nullptr);
        };
    points.WalkRange(begin, end, whole, each, [&mapper](double x) { return mapper.X(x) + PixelLimit; });
    column.Settle();
}

void Draw(const PointSummary::Piece& piece, LineBuilder& line, const Mapper& mapper) {
    if (!piece.any) return;
    line.Add(mapper.Map(piece.first.point));
    const PointSummary::At& lowest = piece.lowest;
    const PointSummary::At& highest = piece.highest;
    const bool lowestFirst = lowest.position <= highest.position;
    const auto addInner = [&](const PointSummary::At& at) {
        if (at.position != piece.first.position && at.position != piece.last.position) line.Add(mapper.Map(at.point));
    };
    addInner(lowestFirst ? lowest : highest);
    if (lowest.position != highest.position) addInner(lowestFirst ? highest : lowest);
    if (piece.last.position != piece.first.position) line.Add(mapper.Map(piece.last.point));
}

// Puts `column` after the last of `columns`, or into it when they share an index.
void Join(std::vector<ReducedLine::Column>& columns, const ReducedLine::Column& column) {
    if (columns.empty() || columns.back().index != column.index) {
        columns.push_back(column);
        return;
    }
    PointSummary& into = columns.back().points;
    PointSummary::Replay(
        column.points, 0, [&](const PointSummary::At& at) { into.AddPlaced(at); }, [&] { into.AddBreak(); });
}

}  // namespace

ReducedLine::ReducedLine(const PointTree& points, const PixelMapping& mapping, std::size_t threads)
    : mapping_(mapping), covered_(points.Size()) {
    Read(points, 0, threads);
}

ReducedLine::ReducedLine(const PointTree& points, const PixelMapping& mapping, Parts parts)
    : mapping_(mapping), covered_(points.Size()) {
    Read(points, parts.count, parts.count);
}

void ReducedLine::Read(const PointTree& points, std::size_t parts, std::size_t threads) {
    const Mapper mapper(mapping_);
    // At most a column per point, and about one per pixel: a zoom fills them all.
    columns_.reserve(std::min(points.Size(), static_cast<std::size_t>(std::max(0.0, mapping_.plot.width())) + 8));
    // The points out of view cost little, as they share a column on either
    // side: the parts share those in view.
    std::size_t low = 0, high = 0;
    if (threads > 1 && points.Size() > 1) {
        points.PrepareWalks();
        low = points.PositionOfX(mapping_.x.Low());
        high = std::max(low, points.PositionOfX(mapping_.x.High()));
    }
    // More parts than threads: a thread that starts late takes fewer.
    if (parts == 0)
        parts = std::clamp<std::size_t>(
            (high - low) / PointsWorthAThread, 1, std::max<std::size_t>(threads, 1) * PartsPerThread);
    if (parts <= 1 || points.Size() < parts) {
        Collect(points, mapper, 0, points.Size(), columns_, false);
        return;
    }
    std::vector<std::size_t> cuts{0};
    for (std::size_t part = 1; part < parts; ++part) cuts.push_back(low + (high - low) * part / parts);
    cuts.push_back(points.Size());
    std::vector<std::vector<Column>> found(parts);
    std::vector<std::function<void()>> tasks;
    for (std::size_t part = 0; part < parts; ++part)
        tasks.emplace_back([&, part] {
            // Whether a break leads into the part, as reading from the start would know.
            const bool afterBreak = cuts[part] > 0 && !ChartPoint::Placeable(points.At(cuts[part] - 1));
            Collect(points, mapper, cuts[part], cuts[part + 1], found[part], afterBreak);
        });
    RunTogether(tasks, threads);
    // Parts meet inside a column; a break that leads into a part's first
    // column starts it broken, which draws as the break would have ended
    // the column before.
    for (const std::vector<Column>& part : found) {
        if (part.empty()) continue;
        Join(columns_, part.front());
        columns_.insert(columns_.end(), part.begin() + 1, part.end());
    }
}

bool ReducedLine::ColumnsFollowX() const {
    const Mapper mapper(mapping_);
    return mapper.x(1.0) > mapper.x(0.0);
}

std::vector<ReducedLine::Column>::iterator ReducedLine::ColumnFrom(std::int64_t index) {
    return std::lower_bound(
        columns_.begin(), columns_.end(), index, [](const Column& c, std::int64_t i) { return c.index < i; });
}

bool ReducedLine::Update(const PointTree& points, double lowX, double highX, std::size_t inserted) {
    if (inserted == 0) return true;
    // Columns must follow X for the inserted points to stay among their own.
    if (!ColumnsFollowX()) return false;
    const Mapper mapper(mapping_);
    const std::int64_t low = ColumnOf(mapper, lowX);
    const std::int64_t high = ColumnOf(mapper, highX);
    // From the last column before the inserted points (breaks after its
    // points may now follow an inserted one) to the second after them (an
    // inserted point may now lead into the first instead of a break); its
    // points, and all later ones, moved on by `inserted`.
    auto first = ColumnFrom(low);
    if (first == columns_.begin()) return false;
    --first;
    auto after = ColumnFrom(high + 1);
    if (after != columns_.end()) ++after;
    const std::size_t begin = first->start;
    const std::size_t end = after == columns_.end() ? points.Size() : after->start + inserted;
    std::vector<Column> fresh;
    // Whether a break led into the first column: it is one piece then.
    Collect(points, mapper, begin, end, fresh, !first->points.head.any);
    for (auto column = after; column != columns_.end(); ++column) column->start += inserted;
    const auto at = columns_.erase(first, after);
    columns_.insert(at, fresh.begin(), fresh.end());
    covered_ += inserted;
    return true;
}

bool ReducedLine::Insert(const ChartPoint& point, std::size_t position) {
    if (!ColumnsFollowX()) return false;
    const std::int64_t index = ColumnOf(Mapper(mapping_), point.x);
    auto column = ColumnFrom(index);
    if (column == columns_.end() || column->index != index) {
        column = columns_.insert(column, Column{index, position, PointSummary{}});
        column->points.AddPlaced({point, position});
    } else {
        // Without breaks a column is one piece. The point lies among the
        // column's points (or just after them): what a scan in list order
        // would keep, the earliest of equal values. The column's positions
        // stay as they were found: insertions before it move only its start.
        PointSummary::Piece& piece = column->points.head;
        const std::size_t moved = column->start - piece.first.position;
        position -= moved;
        const bool beforeLowest = position <= piece.lowest.position;
        const bool beforeHighest = position <= piece.highest.position;
        const bool isFirst = position <= piece.first.position;
        const bool isLast = position > piece.last.position;
        const PointSummary::At at{point, position};
        for (PointSummary::At* kept : {&piece.first, &piece.lowest, &piece.highest, &piece.last})
            if (kept->position >= position) ++kept->position;
        if (isFirst) piece.first = at;
        if (isLast) piece.last = at;
        if (point.y < piece.lowest.point.y || (point.y == piece.lowest.point.y && beforeLowest)) piece.lowest = at;
        if (point.y > piece.highest.point.y || (point.y == piece.highest.point.y && beforeHighest)) piece.highest = at;
    }
    for (auto later = column + 1; later != columns_.end(); ++later) ++later->start;
    ++covered_;
    return true;
}

namespace {

using Column = ReducedLine::Column;

// Makes the kept points' positions of a column of a line without breaks
// those of now: insertions before it moved only its start.
void Rebase(Column& column) {
    PointSummary::Piece& piece = column.points.head;
    const std::size_t moved = column.start - piece.first.position;
    for (PointSummary::At* at : {&piece.first, &piece.lowest, &piece.highest, &piece.last}) at->position += moved;
}

// How many points a column edge may pass over and still be followed by
// reading those points alone.
constexpr std::size_t FewPoints = 16;

// The points at the front of [begin, end) that fall into column `index`,
// and the one after them, when there are at most FewPoints of them.
struct Front {
    bool found = false;
    std::array<PointSummary::At, FewPoints + 1> kept{};
    std::size_t count = 0;
    PointSummary::At next{};

    // False once there are more than FewPoints.
    bool Add(const PointSummary::At& at) {
        kept[count++] = at;
        return count <= FewPoints;
    }
    std::span<const PointSummary::At> Points() const { return {kept.data(), count}; }
};

Front FrontIn(
    const PointTree& points, const Mapper& mapper, std::size_t begin, std::int64_t index, PointTree::Hint& leaf) {
    Front front;
    std::size_t position = begin;
    points.VisitFrom(
        begin,
        [&](const ChartPoint& point) {
            if (ColumnOf(mapper, point.x) != index) {
                front.found = true;
                front.next = {point, position};
                return false;
            }
            return front.Add({point, position++});
        },
        &leaf);
    return front;
}

// The same at the back of [begin, end), from its last point down.
Front BackIn(
    const PointTree& points, const Mapper& mapper, std::size_t end, std::int64_t index, PointTree::Hint& leaf) {
    Front back;
    std::size_t position = end - 1;
    points.VisitBackFrom(
        end - 1,
        [&](const ChartPoint& point) {
            if (ColumnOf(mapper, point.x) != index) {
                back.found = true;
                back.next = {point, position};
                return false;
            }
            return back.Add({point, position--});
        },
        &leaf);
    std::reverse(back.kept.begin(), back.kept.begin() + static_cast<std::ptrdiff_t>(back.count));
    return back;
}

Column ColumnOfPoints(std::int64_t index, std::span<const PointSummary::At> points) {
    Column column{index, points.front().position, PointSummary{}};
    for (const PointSummary::At& at : points) column.points.AddPlaced(at);
    return column;
}

// A column whose points now fall into columns `low` and `low + 1`, parted
// at a few points at either end, when they hold neither its lowest nor its
// highest point. False when that is not so. `endLeaf` is the hint for the
// point at `end`, where the next column starts.
bool Part(const PointTree& points,
          const Mapper& mapper,
          Column& column,
          std::size_t end,
          PointTree::Hint& endLeaf,
          std::int64_t low,
          std::vector<Column>& into) {
    const PointSummary::Piece& piece = column.points.head;
    const Front front = FrontIn(points, mapper, column.start, low, column.leaf);
    if (front.found && front.next.position < piece.lowest.position + 1 &&
        front.next.position < piece.highest.position + 1) {
        Column moved = ColumnOfPoints(low, front.Points());
        moved.leaf = column.leaf;
        Join(into, moved);
        Column rest = column;
        rest.index = low + 1;
        rest.start = front.next.position;
        rest.points.head.first = front.next;
        into.push_back(rest);
        return true;
    }
    const Front back = BackIn(points, mapper, end, low + 1, endLeaf);
    if (back.found && back.next.position >= piece.lowest.position && back.next.position >= piece.highest.position) {
        Column kept = column;
        kept.index = low;
        kept.points.head.last = back.next;
        Join(into, kept);
        into.push_back(ColumnOfPoints(low + 1, back.Points()));
        into.back().leaf = endLeaf;
        return true;
    }
    return false;
}

}  // namespace

bool ReducedLine::Remap(const PointTree& points, const PixelMapping& mapping) {
    const Mapper mapper(mapping);
    if (!(mapper.x(1.0) > mapper.x(0.0))) return false;
    // A plot moved or resized moves every column edge by whole pixels, far
    // into the columns: a new reduction reads less.
    if (mapping.plot.left() != mapping_.plot.left() || mapping.plot.width() != mapping_.plot.width()) return false;
    // So does a zoom, which changes the columns' width by far more than a
    // growing axis does, and a jump to another part of the line: a scroll
    // moves the axis by a few columns at a time.
    const double width = mapping.x.High() / 8 - mapping.x.Low() / 8;
    const double keptWidth = mapping_.x.High() / 8 - mapping_.x.Low() / 8;
    const double moved = mapping.x.Low() / 8 - mapping_.x.Low() / 8;
    if (!(std::fabs(width - keptWidth) <= keptWidth / 4) || !(std::fabs(moved) <= keptWidth / 4)) return false;
    // A move by part of a pixel at the same scale puts a column edge into
    // every kept column, far from its ends: each column would be read again
    // in large part, one after the other, where a new reduction reads less,
    // on the pool's threads. A scroll with the mouse moves by whole pixels.
    if (std::fabs(width - keptWidth) <= keptWidth * 1e-9) {
        const double shift = mapper.x(mapping_.x.Low()) - Mapper(mapping_).x(mapping_.x.Low());
        if (!(std::fabs(shift - std::round(shift)) <= 1e-3)) return false;
    }
    for (const Column& column : columns_)
        if (column.points.broken || !column.points.head.any) return false;
    std::vector<Column> fresh;
    fresh.reserve(columns_.size() + 1);
    const auto collect = [&](std::size_t begin, std::size_t end) {
        std::vector<Column> part;
        Collect(points, mapper, begin, end, part, false);
        for (const Column& column : part) Join(fresh, column);
    };
    // Columns that must be read again are read together, so that the edge
    // between two of them is read once, as in a new reduction.
    constexpr std::size_t None = ~std::size_t{0};
    std::size_t unread = None;
    const auto readUnread = [&](std::size_t end) {
        if (unread != None) collect(unread, end);
        unread = None;
    };
    PointTree::Hint afterAll;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        Column& column = columns_[i];
        Rebase(column);
        const std::size_t end = i + 1 < columns_.size() ? columns_[i + 1].start : covered_;
        // Where the column's first and last point now fall.
        const std::int64_t first = ColumnOf(mapper, column.points.head.first.point.x);
        const std::int64_t last = ColumnOf(mapper, column.points.head.last.point.x);
        if (first == last) {
            readUnread(column.start);
            column.index = first;
            Join(fresh, column);
            continue;
        }
        if (last == first + 1) {
            readUnread(column.start);
            PointTree::Hint& endLeaf = i + 1 < columns_.size() ? columns_[i + 1].leaf : afterAll;
            if (Part(points, mapper, column, end, endLeaf, first, fresh)) continue;
        }
        if (unread == None) unread = column.start;
    }
    if (unread == None) unread = covered_;
    readUnread(points.Size());
    columns_ = std::move(fresh);
    mapping_ = mapping;
    covered_ = points.Size();
    return true;
}

Polylines ReducedLine::Lines() const {
    const Mapper mapper(mapping_);
    LineBuilder line;
    for (const Column& column : columns_) {
        Draw(column.points.head, line, mapper);
        if (column.points.broken) line.Break();
        Draw(column.points.rest, line, mapper);
        if (column.points.endsBroken) line.Break();
    }
    return line.Take();
}

Polylines ReduceToPixelColumns(const PointTree& points, const PixelMapping& mapping) {
    return ReducedLine(points, mapping).Lines();
}

void DrawPolylines(QPainter& painter, const Polylines& lines) {
    for (const QPolygonF& line : lines) {
        const bool onOneSpot =
            std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p == line.front(); });
        if (onOneSpot)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
    }
}

}  // namespace chart
