#pragma once

#include <QAccessible>
#include <QColor>
#include <QLocale>
#include <QString>

#include "ui/chart/ChartView.h"

class QWidget;
class TChart;

// What assistive technology learns of a chart: its title as its name, and as
// its description what each line shows (colour, number of points, X and Y
// ranges), made when asked from each series' count and bounds, never from
// its points; and, when zoomed or scrolled, the visible range first.
namespace chart::accessible {

QString Description(const TChart& chart);
// "表示範囲 X 20〜40、Y 10〜80。": the ranges a zoom or a scroll set.
QString ViewText(const chart::ChartView& view, const QLocale& locale);
// "赤い" for red and so on: how the description names a line's colour.
QString ColorName(const QColor& color);

// Lets every chart answer with the interface above; once is enough.
void Install();

// Tells assistive technology that the chart's name or description changed,
// once after a run of changes (a command adds hundreds of points) rather
// than once per change; costs a flag test while one is pending or no
// assistive technology listens.
class ChangeNotice {
public:
    explicit ChangeNotice(QWidget* chart) : chart_(chart) {}
    void Schedule(QAccessible::Event change);  // NameChanged or DescriptionChanged

private:
    void Send();

    QWidget* chart_;
    bool nameChanged_ = false;
    bool descriptionChanged_ = false;
};

}  // namespace chart::accessible
