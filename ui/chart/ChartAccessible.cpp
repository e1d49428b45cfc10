/*
 * Answers assistive technology's questions about a chart and tells it when the answers change.
 * Install registers Factory with Qt, which then gets a ChartInterface for a TChart. Its text()
 * composes the name from the title and the description from the visible range and each series'
 * count and bounds at the time of asking, so no text is cached here. ChangeNotice works the other
 * way: Schedule marks a change and queues a call, and Send raises the events later from the event
 * loop.
 */
#include "ui/chart/ChartAccessible.h"

#include <QAccessibleWidget>
#include <QLocale>
#include <QMetaObject>
#include <QStringList>

#include "ui/chart/ChartLayout.h"
#include "ui/chart/TChart.h"
#include "ui/chart/TFastLineSeries.h"

namespace chart::accessible {
namespace {

// The shortest digits that read back as the same double, so 0.1 stays "0.1".
QString Number(double value) { return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest); }

QString Range(double low, double high) {
    return low == high ? Number(low) : Number(low) + QStringLiteral("〜") + Number(high);
}

// Three red points with X from 0 to 2 and Y always 4 give "赤い線: 3 点、X 0〜2、Y 4".
QString LineDescription(const TFastLineSeries& series) {
    QString text = ColorName(series.SeriesColor()) + QStringLiteral("線: ");
    if (series.Count() == 0) return text + QStringLiteral("点なし");
    text += QStringLiteral("%1 点").arg(series.Count());
    const PointTree::Bounds& bounds = series.Points().FiniteBounds();
    if (!bounds.any) return text + QStringLiteral("、有限の値なし");
    return text + QStringLiteral("、X ") + Range(bounds.minX, bounds.maxX) + QStringLiteral("、Y ") +
           Range(bounds.minY, bounds.maxY);
}

class ChartInterface : public QAccessibleWidget {
public:
    explicit ChartInterface(TChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

    QString text(QAccessible::Text kind) const override {
        const auto* chart = static_cast<const TChart*>(widget());
        // A name or description set on the widget wins, as for any widget.
        if (kind == QAccessible::Name && chart->accessibleName().isEmpty()) return chart->Title();
        if (kind == QAccessible::Description && chart->accessibleDescription().isEmpty()) return Description(*chart);
        return QAccessibleWidget::text(kind);
    }
};

// Qt asks with the object's own class name and then with those of its base classes, so a class
// derived from TChart can match too. The cast relies on this name check.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TChart") && object != nullptr && object->isWidgetType())
        return new ChartInterface(static_cast<TChart*>(object));
    return nullptr;
}

}  // namespace

// The axes' ranges as the labels' format shows them, more precise where
// that is needed to tell their ends apart.
QString ViewText(const chart::ChartView& view, const QLocale& locale) {
    const auto range = [&](const chart::AxisScale& scale) {
        QString low = chart::NumberText(scale.Low(), locale), high = chart::NumberText(scale.High(), locale);
        if (low == high) {
            // Labels takes its precision from the gap between the two ends: 20000.1 and 20000.3
            // differ by 0.2, which calls for one decimal and keeps them distinct.
            const std::vector<std::string> ends = chart::AxisScale::Labels({scale.Low(), scale.High()});
            low = chart::LocalNumber(ends.front(), locale);
            high = chart::LocalNumber(ends.back(), locale);
        }
        return low + QStringLiteral("〜") + high;
    };
    return QStringLiteral("表示範囲 X ") + range(view.x) + QStringLiteral("、Y ") + range(view.y) +
           QStringLiteral("。");
}

QString Description(const TChart& chart) {
    const QString view = chart.View() ? ViewText(*chart.View(), chart.locale()) : QString();
    QStringList lines;
    for (int i = 0; i < chart.SeriesCount(); ++i) lines.append(LineDescription(*chart.SeriesAt(i)));
    return view +
           (lines.isEmpty() ? QStringLiteral("線なし。") : lines.join(QStringLiteral("。")) + QStringLiteral("。"));
}

QString ColorName(const QColor& color) {
    const QColor hsl = color.toHsl();
    const double lightness = hsl.lightnessF();
    // Near-gray, near-black and near-white colours are named by lightness alone. This also keeps
    // out achromatic colours, whose hslHue() is -1 and would match the first entry below.
    if (hsl.hslSaturationF() < 0.2 || lightness < 0.1 || lightness > 0.95) {
        if (lightness > 0.85) return QStringLiteral("白い");
        if (lightness < 0.15) return QStringLiteral("黒い");
        return QStringLiteral("灰色の");
    }
    struct Hue {
        int below;
        const char16_t* name;
    };
    static const Hue hues[] = {{15, u"赤い"},
                               {45, u"橙色の"},
                               {70, u"黄色い"},
                               {165, u"緑の"},
                               {200, u"水色の"},
                               {260, u"青い"},
                               {345, u"紫の"},
                               {361, u"赤い"}};
    const int hue = hsl.hslHue();
    // The first bound above the hue wins, so the table must stay in ascending order. QColor(0x00,
    // 0x80, 0x00) has hue 120, which passes 70 and stops at 165, "緑の".
    for (const Hue& h : hues)
        if (hue < h.below) return QString::fromUtf16(h.name);
    return QStringLiteral("赤い");
}

void Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void ChangeNotice::Schedule(QAccessible::Event change) {
    bool& changed = change == QAccessible::NameChanged ? nameChanged_ : descriptionChanged_;
    if (changed) return;                   // the usual case while a command adds points
    if (!QAccessible::isActive()) return;  // no one to tell
    // Read before the flag is set: if either kind is already pending, a call is queued and that
    // one Send reports both.
    const bool pending = nameChanged_ || descriptionChanged_;
    changed = true;
    const auto send = [this] { Send(); };
    // Qt drops the queued call if the chart is deleted first. The call also uses this object,
    // which must still exist when it runs.
    if (!pending) QMetaObject::invokeMethod(chart_, send, Qt::QueuedConnection);
}

void ChangeNotice::Send() {
    for (auto [changed, kind] : {std::pair{&nameChanged_, QAccessible::NameChanged},
                                 std::pair{&descriptionChanged_, QAccessible::DescriptionChanged}}) {
        if (!*changed) continue;
        *changed = false;
        QAccessibleEvent event(chart_, kind);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace chart::accessible
