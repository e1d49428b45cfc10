#include "ui/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ui {

QPoint FittedPosition(QPoint designed, QSize frame, const QRect& available) {
    const auto fit = [](int position, int size, int low, int length) {
        return std::max(low, std::min(position, low + length - size));
    };
    return {fit(designed.x(), frame.width(), available.left(), available.width()),
            fit(designed.y(), frame.height(), available.top(), available.height())};
}

namespace {

// Fits the window once, at its first show, when its screen and frame are known.
class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget* window, QPoint designed) : QObject(window), window_(window), designed_(designed) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            Place();
            window_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void Place() const {
        const QScreen* screen = QGuiApplication::screenAt(designed_);
        if (screen == nullptr) screen = window_->screen();
        if (screen == nullptr) return;
        window_->move(FittedPosition(designed_, window_->frameGeometry().size(), screen->availableGeometry()));
    }

    QWidget* window_;
    QPoint designed_;
};

}  // namespace

void PlaceOnScreen(QWidget* window, QPoint designed) {
    window->move(designed);
    window->installEventFilter(new FirstShowPlacement(window, designed));  // owned by the window
}

}  // namespace ui
