#pragma once

#include <array>
#include <cstdint>

namespace core {

// The whole data state of the application. Every field starts at zero.
struct PointStore {
    static constexpr int Capacity = 100;

    std::array<double, Capacity> ArrayX{};  // plotted by Series1
    std::array<double, Capacity> ArrayY{};  // plotted by Series2
    double ReadX = 0.0;                     // last values read by a load; kept between loads
    double ReadY = 0.0;
    std::int32_t PointCount = 0;

    bool operator==(const PointStore&) const = default;
};

}  // namespace core
