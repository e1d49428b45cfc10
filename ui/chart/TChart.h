#pragma once
// CONTRACT between the window and the chart layer; the chart layer may add to it, not change it.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "Series.h"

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

    void SetTitle(const QString& title);   // one line above the plot
    QString Title() const;
    void SetLegendVisible(bool visible);
    bool LegendVisible() const;
    void SetView3D(bool on);
    bool View3D() const;
    void SetAxisFont(const QFont& font);   // labels and titles of every axis
    QFont AxisFont() const;
    void SetTitleFont(const QFont& font);
    QFont TitleFont() const;
};
