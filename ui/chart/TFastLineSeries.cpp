#include "ui/chart/TFastLineSeries.h"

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
    Changed();
    return static_cast<int>(position);
}

void TFastLineSeries::Clear() {
    points_.Clear();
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
    if (!line_ || !(line_->mapping == mapping)) {
        line_ = KeptLine{mapping, chart::ReduceToPixelColumns(points_, mapping)};
        ++linesReduced_;
    }
    return line_->lines;
}

void TFastLineSeries::Changed() {
    line_.reset();
    if (chart_ != nullptr) chart_->Invalidate();
}
