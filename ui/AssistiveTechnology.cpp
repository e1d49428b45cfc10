/*
 * Marks a widget with a dynamic property and has Qt's accessibility layer build a different
 * interface for marked widgets, one that reports them as invisible, unfocusable and without text.
 * The property is the only link between the two halves: the factory reads it whenever Qt asks for
 * a new interface.
 */
#include "ui/AssistiveTechnology.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {

const char* const HiddenProperty = "hiddenFromAssistiveTechnology";

class HiddenInterface : public QAccessibleWidget {
public:
    explicit HiddenInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (object != nullptr && object->isWidgetType() && object->property(HiddenProperty).toBool())
        return new HiddenInterface(static_cast<QWidget*>(object));
    // Null lets Qt go on to the other factories, so unmarked widgets keep their usual interface.
    return nullptr;
}

}  // namespace

void HideFromAssistiveTechnology(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    // Set before the query below, which may itself create the interface through Factory and cache
    // it.
    widget->setProperty(HiddenProperty, true);
    // An interface made before (an assistive technology was already listening)
    // gives way to the hidden one at the next query.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing != nullptr && dynamic_cast<HiddenInterface*>(existing) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

}  // namespace ui
