#pragma once

#include <cmath>
#include <cstdint>

// The same deterministic points for every chart under test: a noisy wave,
// so that the line really moves within each pixel column.
namespace bench {

struct Wave {
    std::uint64_t state = 12345;

    double Noise() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
    }
    double Y(std::int64_t i) { return 100.0 * std::sin(static_cast<double>(i) * 1e-4) + 10.0 * Noise(); }
};

// Calls add(x, y1, y2) for `count` points in ascending X.
template <typename Add>
void ForEachPoint(std::int64_t count, Add&& add) {
    Wave wave;
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i);
        const double y1 = wave.Y(i);
        add(x, y1, 2.0 * y1 + 50.0);
    }
}

}  // namespace bench
