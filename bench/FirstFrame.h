#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace bench {

// Notes when its widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Shows the window and dispatches events until `last` has been painted; the
// frame is complete once the event that painted it has returned.
inline void ShowUntilPainted(QWidget& window, QWidget& last) {
    PaintWatch watch;
    last.installEventFilter(&watch);
    window.show();
    while (!watch.painted) QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::processEvents(QEventLoop::AllEvents);
    last.removeEventFilter(&watch);
}

}  // namespace bench
