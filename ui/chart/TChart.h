#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/Series.h"
#include "ui/chart/ChartAccessible.h"
#include "ui/chart/ChartLayout.h"
#include "ui/chart/ChartView.h"
#include "ui/chart/LineRaster.h"

class TFastLineSeries;

// The chart widget with its series list (position 0, 1, ... in creation order).
class TChart : public QWidget, public core::ISeriesList {
    Q_OBJECT
public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    core::ISeries& Series(int position) override;
    TFastLineSeries* SeriesAt(int position) const;
    int SeriesCount() const;

    void SetTitle(const QString& title);  // one line above the plot
    QString Title() const;
    void SetLegendVisible(bool visible);
    bool LegendVisible() const;
    void SetView3D(bool on);
    bool View3D() const;
    void SetAxisFont(const QFont& font);  // labels and titles of every axis
    QFont AxisFont() const;

    // The colour a new series gets at this position of the list.
    static QColor DefaultSeriesColor(int position);

    // How often the picture was drawn anew rather than shown again as kept.
    int FramesDrawn() const { return framesDrawn_; }
    // Off: dense lines are drawn with QPainter too, as a benchmark compares.
    void SetRasterUsed(bool used);

    // The axes a zoom or a scroll set; none while they follow the points.
    // Commands that add or clear points leave them as they are.
    const std::optional<chart::ChartView>& View() const { return view_; }
    void SetView(const std::optional<chart::ChartView>& view);
    // Where values go on the plot as the chart is now laid out.
    chart::PixelMapping Mapping() const;

signals:
    // Memory ran out while the picture was drawn: it shows as far as it got,
    // and the next paint draws it again. Once for each run of failed pictures;
    // connect it queued, since it comes from within a paint.
    void DrawingRanOutOfMemory();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Left button: zoom into a rectangle, or undo the zoom; right button: scroll.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TFastLineSeries;
    void Join(TFastLineSeries* series);
    void Leave(TFastLineSeries* series);
    // Something that shows in the picture changed: draw it anew at the next paint.
    void Invalidate();
    void Draw();
    chart::ChartLook Look() const;
    chart::ChartLayout Layout(const chart::ChartLook& look) const;
    // Draws all but the lines into the picture, or restores the plot from
    // the backdrop kept when that is the same.
    void DrawBackdrop(const chart::ChartLook& look, const chart::ChartLayout& layout, const QRect& clip);

    std::vector<TFastLineSeries*> series_;  // owned as Qt children
    QImage frame_;                          // the last picture, shown again while nothing changed
    chart::LineRaster raster_;
    bool rasterUsed_ = true;
    // What the last picture showed besides its lines and, once two pictures
    // in a row share it, that part of the picture, so that a new picture
    // only draws its lines on a copy of it.
    struct Backdrop {
        chart::ChartLook look;
        chart::ChartLayout layout;
    };
    std::optional<Backdrop> lastBackdrop_;
    QImage backdrop_;
    bool frameValid_ = false;  // cleared by Invalidate
    bool drawingFailed_ = false;
    int framesDrawn_ = 0;
    QString title_;
    QFont titleFont_;  // the widget's font when made
    QFont axisFont_;
    std::optional<chart::ChartView> view_;
    // A drag under way: the button, where it began, where it is now, and
    // the plot it began on.
    struct Drag {
        Qt::MouseButton button;
        QPoint press;
        QPoint now;
        chart::PixelMapping mapping;
    };
    std::optional<Drag> drag_;
    std::optional<chart::ChartView> ScrolledView(const Drag& drag) const;
    bool legendVisible_ = true;
    bool view3D_ = false;
    chart::accessible::ChangeNotice accessibleNotice_{this};
};
