#pragma once

#include <cstdint>
#include <string>

namespace core {

// A colour as the chart understands it: 0x00BBGGRR, or NoPointColor.
using TColor = std::uint32_t;

// Stands for "no colour of the point's own": the point takes the series colour.
inline constexpr TColor NoPointColor = 0xFFFFFFFFu;

// What the commands need of one line series of the chart.
class ISeries {
public:
    virtual ~ISeries() = default;
    // Adds one point, keeping the series in ascending X; returns its position.
    // When it throws, the series is as it was.
    virtual int AddXY(double x, double y, const std::string& label, TColor color) = 0;
    // Removes the point at `index` (nothing when there is none); it needs no
    // memory, so that it can undo an addition when memory has run out.
    virtual void Delete(int index) noexcept = 0;
    virtual void Clear() = 0;
};

// The chart's series list: position 0 is Series1, position 1 is Series2.
class ISeriesList {
public:
    virtual ~ISeriesList() = default;
    virtual ISeries& Series(int position) = 0;
};

}  // namespace core
