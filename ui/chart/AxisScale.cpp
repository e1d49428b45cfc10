#include "ui/chart/AxisScale.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace chart {

AxisScale::AxisScale(double low, double high) : low_(low), high_(high) {
    const int exponent = std::ilogb(std::max(std::fabs(low), std::fabs(high)));
    factor1_ = std::ldexp(1.0, -exponent / 2);
    factor2_ = std::ldexp(1.0, -exponent + exponent / 2);
    scaledLow_ = Scaled(low);
    scaledSpan_ = Scaled(high) - scaledLow_;
}

AxisScale AxisScale::Fit(bool any, double min, double max) {
    if (!any) return AxisScale(0.0, 1.0);
    const double centre = min / 2 + max / 2;
    const double halfSpan = max / 2 - min / 2;
    // Equal values, or differences below what a label could show: give the
    // range a width of its own around them.
    if (halfSpan <= std::fabs(centre) * 1e-12) {
        if (centre == 0.0) return AxisScale(-1.0, 1.0);
        const double half = std::fabs(centre) / 2;
        double low = centre - half;
        double high = centre + half;
        if (!std::isfinite(high)) high = DBL_MAX;
        if (!std::isfinite(low)) low = -DBL_MAX;
        return AxisScale(low, high);
    }
    return AxisScale(min, max);
}

std::optional<AxisScale> AxisScale::Between(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return std::nullopt;
    // Labels of at most 17 significant digits tell apart ticks a hundred
    // millionth of a millionth of their size apart, not much closer.
    const double half = high / 2 - low / 2;
    if (half < std::max(std::fabs(low), std::fabs(high)) * 1e-15 || !std::isnormal(half)) return std::nullopt;
    return AxisScale(low, high);
}

namespace {

// A step of 1, 2 or 5 times a power of ten, no smaller than `raw`.
double NiceStep(double raw) {
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
        const double step = multiple * power;
        if (step >= raw && std::isfinite(step)) return step;
    }
    return raw;
}

// to_chars: the same text whatever the C locale says; "+ 0.0" makes -0 plain 0.
std::string Decimal(double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed, decimals).ptr;
    std::string decimal(text, end);
    // Without trailing zeros.
    if (decimal.find('.') != std::string::npos) {
        decimal.erase(decimal.find_last_not_of('0') + 1);
        if (decimal.back() == '.') decimal.pop_back();
    }
    return decimal == "-0" ? "0" : decimal;
}

std::string WithExponent(double value, int digits) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}

}  // namespace

std::vector<double> AxisScale::Ticks(int maxCount) const {
    maxCount = std::max(maxCount, 1);
    // The span itself may not fit in a double; a tenth of it always does.
    const double span10 = high_ / 10 - low_ / 10;
    const double raw = span10 / maxCount * 10;
    std::vector<double> ticks;
    if (!(raw > 0) || !std::isfinite(raw)) return {low_, high_};
    const double step = NiceStep(raw);
    // A tick that rounding puts a hair outside an end still belongs there.
    // Far from zero (a zoom), the quotients themselves round by some steps'
    // millionths: the slack grows with them.
    const double slack = 1e-9 + std::max(std::fabs(low_ / step), std::fabs(high_ / step)) * 64 * DBL_EPSILON;
    const double first = std::ceil(low_ / step - slack);
    const double last = std::floor(high_ / step + slack);
    for (double k = first; k <= last && ticks.size() <= static_cast<std::size_t>(maxCount) + 1; ++k) {
        const double value = std::clamp(k * step, low_, high_) + 0.0;  // no "-0"
        if (std::isfinite(value)) ticks.push_back(value);
    }
    if (ticks.empty()) ticks = {low_, high_};
    return ticks;
}

std::vector<std::string> AxisScale::Labels(const std::vector<double>& ticks) {
    double largest = 0.0;
    double smallestGap = HUGE_VAL;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        largest = std::max(largest, std::fabs(ticks[i]));
        if (i > 0) smallestGap = std::min(smallestGap, ticks[i] - ticks[i - 1]);
    }
    if (!(smallestGap > 0) || !std::isfinite(smallestGap)) smallestGap = largest > 0 ? largest : 1.0;
    const int gapExponent = static_cast<int>(std::floor(std::log10(smallestGap)));
    // Ordinary magnitudes as plain decimals, the rest with an exponent.
    const bool plain = largest < 1e15 && gapExponent >= -6;
    const int largestExponent = largest > 0 ? static_cast<int>(std::floor(std::log10(largest))) : 0;
    const int digits = std::clamp(largestExponent - gapExponent + 1, 1, 17);

    std::vector<std::string> labels;
    for (const double value : ticks)
        labels.push_back(plain ? Decimal(value, std::max(0, -gapExponent)) : WithExponent(value, digits));
    return labels;
}

}  // namespace chart
