#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace chart {

// One point of a series.
struct ChartPoint {
    double x;
    double y;

    static bool Placeable(const ChartPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }
};

// The earliest point of run[from, to) whose Y beats, as `beats` compares,
// that of `kept` and every one before it, in `kept`. The value found so far
// stays in a register: read back through the index, each point would wait
// for the one before.
template <typename Beats>
void FindExtreme(std::span<const ChartPoint> run, std::size_t from, std::size_t to, std::size_t& kept, Beats beats) {
    double value = run[kept].y;
    for (std::size_t i = from; i < to; ++i)
        if (beats(run[i].y, value)) {
            value = run[i].y;
            kept = i;
        }
}

// What drawing needs to know of a run of consecutive points without looking
// at each one. A point with a non-finite value breaks the line, so a run is
// its first piece (the points before its first break) and the rest (every
// point after it, taken as one piece: within one pixel column that draws
// the same stroke as separate pieces, to within the gaps between them).
// Positions are counted from the start of the run.
struct PointSummary {
    struct At {
        ChartPoint point;
        std::size_t position;
    };
    // The points of a piece that shape its part of the line: the first, the
    // lowest, the highest and the last (the earliest of equal ones).
    struct Piece {
        bool any = false;
        At first{}, lowest{}, highest{}, last{};

        void Add(const At& at) {
            if (!any) {
                any = true;
                first = lowest = highest = last = at;
                return;
            }
            if (at.point.y < lowest.point.y) lowest = at;
            if (at.point.y > highest.point.y) highest = at;
            last = at;
        }
    };

    std::size_t count = 0;    // points, placeable or not
    bool broken = false;      // holds a break
    bool endsBroken = false;  // its last point is a break
    bool ascending = true;    // the X of its placeable points never falls
    Piece head;               // before the first break
    Piece rest;               // after the first break

    bool AnyPlaced() const { return head.any || rest.any; }
    const At& FirstPlaced() const { return head.any ? head.first : rest.first; }
    const At& LastPlaced() const { return rest.any ? rest.last : head.last; }

    // A placeable point: the next after what is summarised.
    void AddPlaced(const At& at) {
        (broken ? rest : head).Add(at);
        endsBroken = false;
    }
    void AddBreak() { broken = endsBroken = true; }
    void Add(const ChartPoint& point, std::size_t position) {
        ++count;
        if (ChartPoint::Placeable(point)) {
            if (AnyPlaced() && point.x < LastPlaced().point.x) ascending = false;
            AddPlaced({point, position});
        } else
            AddBreak();
    }

    // Calls placed(const At&) and broke() for what `other` summarises, in
    // order, its positions moved on by `shift`.
    template <typename Placed, typename Broke>
    static void Replay(const PointSummary& other, std::size_t shift, Placed&& placed, Broke&& broke) {
        const auto piece = [&](const Piece& p) {
            if (!p.any) return;
            for (const At* at : {&p.first, &p.lowest, &p.highest, &p.last}) placed(At{at->point, at->position + shift});
        };
        piece(other.head);
        if (other.broken) broke();
        piece(other.rest);
        if (other.endsBroken) broke();
    }

    // `other` follows what is summarised, starting at position `shift`.
    void Append(const PointSummary& other, std::size_t shift) {
        if (AnyPlaced() && other.AnyPlaced() && other.FirstPlaced().point.x < LastPlaced().point.x) ascending = false;
        ascending = ascending && other.ascending;
        const auto placed = [this](const At& at) { AddPlaced(at); };
        const auto broke = [this] { AddBreak(); };
        Replay(other, shift, placed, broke);
        count += other.count;
    }
};

}  // namespace chart
