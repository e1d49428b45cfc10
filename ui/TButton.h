#pragma once

#include <QPushButton>

class QKeyEvent;

// A push button that Return and Enter press while it has the focus, as Space
// does, the way buttons work on the desktop the window is designed for.
class TButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
