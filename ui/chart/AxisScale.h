#pragma once

#include <optional>
#include <string>
#include <vector>

namespace chart {

// The value range of one axis and its tick marks. Works for any finite data,
// from denormals to the largest doubles, without overflow: values are scaled
// by a power of two (exact) before they are subtracted.
class AxisScale {
public:
    AxisScale() : AxisScale(0.0, 1.0) {}
    // The range that shows [min, max]; when `any` is false there is no data.
    static AxisScale Fit(bool any, double min, double max);
    // Exactly [low, high], as a zoom or a scroll sets it; none when the range
    // is empty, not finite, or too narrow for its labels to tell ticks apart.
    static std::optional<AxisScale> Between(double low, double high);

    double Low() const { return low_; }
    double High() const { return high_; }

    // Where `value` lies on a pixel run of `length` starting at `start`
    // (Low maps to start, High to start + length).
    double ToPixel(double value, double start, double length) const {
        return start + (Scaled(value) - scaledLow_) / scaledSpan_ * length;
    }

    // The value at `pixel` on the same run; may lie outside the range.
    double FromPixel(double pixel, double start, double length) const {
        return (scaledLow_ + (pixel - start) / length * scaledSpan_) / factor2_ / factor1_;
    }

    // ToPixel with its divisions done once, for mapping very many values.
    // The value's distance from Low is taken before it is scaled to pixels,
    // so that a narrow range far from zero keeps its precision.
    class Linear {
    public:
        double operator()(double value) const { return (value * factor1_ * factor2_ - scaledLow_) * gain_ + start_; }

    private:
        friend class AxisScale;
        double factor1_ = 1.0, factor2_ = 1.0, scaledLow_ = 0.0, gain_ = 1.0, start_ = 0.0;
    };
    Linear ToPixelLinear(double start, double length) const {
        Linear linear;
        linear.factor1_ = factor1_;
        linear.factor2_ = factor2_;
        linear.scaledLow_ = scaledLow_;
        linear.gain_ = length / scaledSpan_;
        linear.start_ = start;
        return linear;
    }

    // Round tick values inside the range, at most about `maxCount` of them.
    std::vector<double> Ticks(int maxCount) const;
    // Plain-number labels of the ticks, one each, all as precise as it takes
    // to tell neighbouring ticks apart.
    static std::vector<std::string> Labels(const std::vector<double>& ticks);

    bool operator==(const AxisScale& other) const { return low_ == other.low_ && high_ == other.high_; }

private:
    AxisScale(double low, double high);
    double Scaled(double value) const { return value * factor1_ * factor2_; }

    double low_ = 0.0;
    double high_ = 1.0;
    double factor1_ = 1.0, factor2_ = 1.0;  // their product is 2^-exponent of the range
    double scaledLow_ = 0.0;
    double scaledSpan_ = 1.0;
};

}  // namespace chart
