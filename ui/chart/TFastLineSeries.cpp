#include "ui/chart/TFastLineSeries.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "ui/chart/TChart.h"

TFastLineSeries::TFastLineSeries(TChart* chart) : QObject(chart), chart_(chart) {
    if (chart_ != nullptr) {
        // Asked for before Join, while the count is still the position this series is about to
        // take.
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
    if (!reduced_) {
        // Reduced afresh when next drawn.
    } else if (unordered_ || !chart::ChartPoint::Placeable(point) || x < reduced_->Mapping().x.Low()) {
        reduced_.reset();
    } else if (x > reduced_->Mapping().x.High()) {
        // Appended past the X axis: the columns move to the new axis and take
        // it in when next drawn, while nothing breaks the line.
        if (broken_ || position + 1 != points_.Size()) reduced_.reset();
    } else if (!broken_) {
        // Within the X axis the point goes straight into its column. The
        // kept columns only save work: when memory runs out for them, the
        // point stays and the line is reduced afresh when next drawn.
        try {
            if (!reduced_->Insert(point, position)) reduced_.reset();
        } catch (const std::bad_alloc&) {
            reduced_.reset();
        }
    } else {
        inserted_.lowX = inserted_.count == 0 ? x : std::min(inserted_.lowX, x);
        inserted_.highX = inserted_.count == 0 ? x : std::max(inserted_.highX, x);
        ++inserted_.count;
    }
    Changed();
    return static_cast<int>(position);
}

void TFastLineSeries::Delete(int index) noexcept {
    if (index < 0 || index >= Count()) return;
    points_.Remove(static_cast<std::size_t>(index));
    reduced_.reset();
    inserted_ = Inserted{};
    lineCurrent_ = false;
    Changed();
}

void TFastLineSeries::Clear() {
    points_.Clear();
    reduced_.reset();
    // inserted_ may keep old values here: without columns, Line reduces from scratch and then
    // resets it.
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
    // The columns depend on the points and the mapping, not the colour, so they are kept.
    if (chart_ != nullptr) chart_->Invalidate();
}

QColor TFastLineSeries::SeriesColor() const { return color_; }

void TFastLineSeries::SetLineKept(bool kept) {
    lineKept_ = kept;
    Changed();
}

bool TFastLineSeries::LineReadsMany(const chart::PixelMapping& mapping) const {
    if (points_.Size() < chart::ReducedLine::PointsWorthAThread) return false;
    const bool kept = lineKept_ && reduced_ && reduced_->Mapping() == mapping;
    if (kept && (lineCurrent_ || reduced_->Covered() + inserted_.count == points_.Size())) return false;
    // Those out of view cost little: they share a column on either side.
    const std::size_t low = points_.PositionOfX(mapping.x.Low());
    const std::size_t high = points_.PositionOfX(mapping.x.High());
    return high > low && high - low >= chart::ReducedLine::PointsWorthAThread;
}

const chart::Polylines& TFastLineSeries::Line(const chart::PixelMapping& mapping, std::size_t threads) {
    if (!lineKept_) reduced_.reset();
    const bool kept = reduced_ && reduced_->Mapping() == mapping;
    if (kept && lineCurrent_) return line_;
    // Until line_ is made anew: memory may run out on the way.
    lineCurrent_ = false;
    bool current = false;
    if (kept && reduced_->Covered() + inserted_.count == points_.Size())
        current = reduced_->Update(points_, inserted_.lowX, inserted_.highX, inserted_.count);
    else if (reduced_ && !broken_)
        current = reduced_->Remap(points_, mapping);
    if (!current) reduced_.emplace(points_, mapping, threads);
    inserted_ = Inserted{};
    line_ = reduced_->Lines();
    lineCurrent_ = true;
    ++linesReduced_;
    return line_;
}

void TFastLineSeries::Changed() noexcept {
    // The chart marks its frame stale before anything in this can allocate:
    // when memory runs out here, it still draws anew when next painted, and
    // the point taken stays taken.
    try {
        if (chart_ != nullptr) chart_->Invalidate();
    } catch (...) {}
}
