#include "ui/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>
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

// Fits the window once, at its first show, when its screen and frame are
// known; the place is the outer frame's, as a window manager draws it.
class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget* window, QPoint designed)
        : QObject(window), window_(window), designed_(designed), place_(designed) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (watched == window_) {
            Fit();
            window_->removeEventFilter(this);
            // Where the frame is not known before the window is mapped (a
            // window manager on X11 adds it then), the widget's place would
            // be the client's: the platform is asked to place the frame.
            handle_ = window_->windowHandle();
            if (handle_ != nullptr) {
                handle_->installEventFilter(this);
                return false;
            }
            deleteLater();
        } else if (watched == handle_) {
            if (handle_->frameMargins().isNull()) handle_->setFramePosition(place_);
            handle_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void Fit() {
        QScreen* screen = QGuiApplication::screenAt(designed_);
        if (screen == nullptr) screen = window_->screen();
        if (screen == nullptr) return;
        // The screen before the move: a move onto another screen first sends
        // the window's old place with the change of screen (Qt 6.8), and the
        // widget would take that place back.
        window_->setScreen(screen);
        place_ = FittedPosition(designed_, window_->frameGeometry().size(), screen->availableGeometry());
        window_->move(place_);
    }

    QWidget* window_;
    QPoint designed_;
    QPoint place_;
    QWindow* handle_ = nullptr;
};

}  // namespace

void PlaceOnScreen(QWidget* window, QPoint designed) {
    window->move(designed);
    window->installEventFilter(new FirstShowPlacement(window, designed));  // owned by the window
}

}  // namespace ui
