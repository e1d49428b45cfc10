#include "ui/chart/TFastLineSeries.h"

#include <algorithm>
#include <cmath>

#include "ui/chart/TChart.h"

TFastLineSeries::TFastLineSeries(TChart* chart) : QObject(chart), chart_(chart) {
    if (chart_ != nullptr) {
        color_ = TChart::DefaultSeriesColor(chart_->SeriesCount());
        chart_->Join(this);
    }
}

TFastLineSeries::~TFastLineSeries() {
    if (chart_ != nullptr) chart_->Leave(this);
}

int TFastLineSeries::AddXY(double x, double y, const std::string& label, core::TColor color) {
    const std::size_t position = points_.Insert(x, y, label, color);
    const chart::ChartPoint point{x, y};
    unordered_ = unordered_ || std::isnan(x);
    broken_ = broken_ || !chart::ChartPoint::Placeable(point);
    lineCurrent_ = false;
    // A point outside the axes changes them: the kept columns are of no use.
    if (unordered_ || !chart::ChartPoint::Placeable(point) || (reduced_ && !reduced_->Covers(point))) {
        reduced_.reset();
    } else if (reduced_ && !broken_ && inserted_.count == 0 && reduced_->Insert(point, position)) {
        // The kept columns took the point in.
    } else if (reduced_) {
        inserted_.lowX = inserted_.count == 0 ? x : std::min(inserted_.lowX, x);
        inserted_.highX = inserted_.count == 0 ? x : std::max(inserted_.highX, x);
        ++inserted_.count;
    }
    Changed();
    return static_cast<int>(position);
}

void TFastLineSeries::Clear() {
    points_.Clear();
    reduced_.reset();
    unordered_ = broken_ = false;
    Changed();
}

int TFastLineSeries::Count() const { return static_cast<int>(points_.Size()); }

double TFastLineSeries::XValue(int index) const { return points_.At(static_cast<std::size_t>(index)).x; }

double TFastLineSeries::YValue(int index) const { return points_.At(static_cast<std::size_t>(index)).y; }

std::string TFastLineSeries::Label(int index) const { return points_.LabelAt(static_cast<std::size_t>(index)); }

core::TColor TFastLineSeries::ColorValue(int index) const { return points_.ColorAt(static_cast<std::size_t>(index)); }

void TFastLineSeries::SetSeriesColor(const QColor& color) {
    color_ = color;
    if (chart_ != nullptr) chart_->Invalidate();
}

QColor TFastLineSeries::SeriesColor() const { return color_; }

const chart::Polylines& TFastLineSeries::Line(const chart::PixelMapping& mapping) {
    const bool kept = reduced_ && reduced_->Mapping() == mapping;
    if (kept && lineCurrent_) return line_;
    if (!kept || !reduced_->Update(points_, inserted_.lowX, inserted_.highX, inserted_.count))
        reduced_.emplace(points_, mapping);
    inserted_ = Inserted{};
    line_ = reduced_->Lines();
    lineCurrent_ = true;
    ++linesReduced_;
    return line_;
}

void TFastLineSeries::Changed() {
    if (chart_ != nullptr) chart_->Invalidate();
}
