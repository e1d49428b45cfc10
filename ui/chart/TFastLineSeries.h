#pragma once

#include <QColor>
#include <QObject>
#include <cstdint>
#include <string>

#include "PointList.h"
#include "Series.h"

class TChart;

// A line series kept in ascending X; owned by its chart (Qt parent), which it
// joins at the end of the series list when constructed.
class TFastLineSeries : public QObject, public core::ISeries {
    Q_OBJECT
public:
    explicit TFastLineSeries(TChart* chart);
    ~TFastLineSeries() override;

    int AddXY(double x, double y, const std::string& label, core::TColor colour) override;
    void Clear() override;

    int Count() const;
    double XValue(int index) const;
    double YValue(int index) const;
    std::string Label(int index) const;
    core::TColor ColorValue(int index) const;

    void SetSeriesColor(const QColor& colour);  // the line's colour
    QColor SeriesColor() const;

    const PointList& Points() const { return points_; }
    // Changes whenever the points change, so drawings made from them can tell
    // whether they are still current.
    std::uint64_t Version() const { return version_; }

private:
    void Changed();  // tells the chart to draw anew

    TChart* chart_;
    PointList points_;
    QColor colour_;
    std::uint64_t version_ = 0;
};
