#pragma once

#include <QColor>
#include <QObject>
#include <optional>
#include <string>

#include "core/Series.h"
#include "ui/chart/PointTree.h"
#include "ui/chart/ReducedLine.h"

class TChart;

// A line series kept in ascending X; owned by its chart (Qt parent), which it
// joins at the end of the series list when constructed.
class TFastLineSeries : public QObject, public core::ISeries {
    Q_OBJECT
public:
    explicit TFastLineSeries(TChart* chart);
    ~TFastLineSeries() override;

    int AddXY(double x, double y, const std::string& label, core::TColor color) override;
    void Delete(int index) noexcept override;
    void Clear() override;

    int Count() const;
    double XValue(int index) const;
    double YValue(int index) const;
    std::string Label(int index) const;
    core::TColor ColorValue(int index) const;

    void SetSeriesColor(const QColor& color);  // the line's colour
    QColor SeriesColor() const;

    const chart::PointTree& Points() const { return points_; }
    // The line reduced to pixel columns, kept while the plot stays as it is:
    // an insertion updates the columns it touches, and new axes move them
    // where they can. Read anew, it may take up to `threads` threads.
    const chart::Polylines& Line(const chart::PixelMapping& mapping, std::size_t threads = 1);
    // Whether Line would read many points in view for `mapping`, not just
    // give the kept line or take the insertions into it: worth a thread of
    // its own.
    bool LineReadsMany(const chart::PixelMapping& mapping) const;
    // How often Line reduced the points anew rather than returning the kept line.
    int LinesReduced() const { return linesReduced_; }
    // Off: Line reduces the points anew every time, as a benchmark compares.
    void SetLineKept(bool kept);

private:
    void Changed() noexcept;  // tells the chart to draw anew

    // The points inserted since the line was last drawn that the kept
    // columns did not take in at once, all placeable.
    struct Inserted {
        std::size_t count = 0;
        double lowX = 0.0, highX = 0.0;
    };

    TChart* chart_;
    chart::PointTree points_;
    QColor color_;
    std::optional<chart::ReducedLine> reduced_;
    chart::Polylines line_;
    Inserted inserted_;
    // Set once a point with X NaN came in: the list's X then need not ascend.
    bool unordered_ = false;
    // Set once a point that breaks the line came in: the kept columns then
    // take insertions only by reducing the columns around them anew.
    bool broken_ = false;
    bool lineCurrent_ = false;  // line_ shows the kept columns as they are
    bool lineKept_ = true;
    int linesReduced_ = 0;
};
