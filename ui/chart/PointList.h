#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Series.h"

// The points of one series, kept in ascending X. Stored in chunks so that an
// insertion anywhere moves at most one chunk, never the whole list; labels
// and point colours are almost always empty, so a chunk holds them only once
// one of its points has one.
class PointList {
public:
    struct Point {
        double x;
        double y;
    };

    // Smallest and largest finite X and Y; valid only when `any` is set.
    struct Bounds {
        bool any = false;
        double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;

        void Include(const Bounds& other);
    };

    // Inserts after the last point whose X is not greater than `x` (at the end
    // when `x` is not smaller than the last X); returns the new position.
    std::size_t Insert(double x, double y, const std::string& label, core::TColor colour);
    void Clear();

    std::size_t Size() const { return size_; }
    Point At(std::size_t position) const;
    std::string LabelAt(std::size_t position) const;
    core::TColor ColourAt(std::size_t position) const;
    const Bounds& FiniteBounds() const { return bounds_; }

    // Calls visit(const Point&) for every point in list order.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Chunk& chunk : chunks_)
            for (const Point& point : chunk.points) visit(point);
    }

    // A run of consecutive points with what drawing needs to know of it
    // without looking at each one.
    struct Run {
        const Point* points;
        std::size_t count;
        bool plain;            // every value finite, X ascending within the run
        std::size_t lowest;    // offsets of a smallest and a largest Y (when plain)
        std::size_t highest;
    };
    // Calls visit(const Run&) for runs that together hold every point, in order.
    template <typename Visit>
    void ForEachRun(Visit&& visit) const {
        for (const Chunk& chunk : chunks_)
            visit(Run{chunk.points.data(), chunk.points.size(), chunk.plain, chunk.lowest, chunk.highest});
    }

private:
    static constexpr std::size_t ChunkCapacity = 1024;

    struct Chunk {
        std::vector<Point> points;
        std::vector<std::string> labels;     // empty, or one per point
        std::vector<core::TColor> colours;   // empty, or one per point
        // Kept up to date on every insertion, see Run.
        bool plain = true;
        std::size_t lowest = 0;
        std::size_t highest = 0;

        void Summarise();                          // from scratch
        void Summarise(std::size_t inserted);      // after one insertion
    };
    struct Place {
        std::size_t chunk;
        std::size_t offset;
    };

    Place FindInsertPlace(double x) const;
    Place Locate(std::size_t position) const;
    void SplitIfFull(Place& place);

    std::vector<Chunk> chunks_;
    std::vector<std::size_t> starts_;  // list position of each chunk's first point
    std::size_t size_ = 0;
    Bounds bounds_;
};
