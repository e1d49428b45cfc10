#include "ui/MenuKeyboard.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace ui {

namespace {

// Many styles (Fusion among them) highlight a menu bar item only while its
// menu is open; reached by keyboard, the bar has the focus and shows nothing.
class KeyboardMenuBarStyle : public QProxyStyle {
public:
    explicit KeyboardMenuBarStyle(QStyle* base) : QProxyStyle(base) {}

    void drawControl(ControlElement element,
                     const QStyleOption* option,
                     QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuBarItem && item != nullptr && widget != nullptr && widget->hasFocus() &&
            (item->state & State_Selected)) {
            QStyleOptionMenuItem active = *item;
            active.state |= State_Sunken;
            QProxyStyle::drawControl(element, &active, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

void SetUpMenuKeyboard(QMainWindow* window, QMenuBar* bar, QMenu* first) {
    // A style of the application's kind, owned by the proxy; the proxy by the bar.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    auto* style = new KeyboardMenuBarStyle(base);
    style->setParent(bar);
    bar->setStyle(style);

    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);  // owned by the window
    QObject::connect(f10, &QShortcut::activated, bar, [bar, first] {
        bar->setActiveAction(first->menuAction());
        if (!first->actions().isEmpty()) first->setActiveAction(first->actions().constFirst());
    });
}

}  // namespace ui
