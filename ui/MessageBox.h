#pragma once

#include <QMessageBox>
#include <QString>

#include "core/Dialogs.h"

class QWidget;

namespace ui {

// The handle by which the core names a window, and the way back to it.
core::WindowHandle HandleOf(const QWidget* window);
QWidget* WindowOf(core::WindowHandle handle);  // nullptr when no such window is open

// Shows a modal box with a single OK button over `owner`.
void ShowOkBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text);

}  // namespace ui

// The core's message box on QMessageBox. Only MB_OK is used: one OK button, no icon.
class TMessageBox : public core::IMessageBox {
public:
    static constexpr int IDOK = 1;

    int MessageBoxA(core::WindowHandle owner,
                    const std::string& text,
                    const std::string& caption,
                    unsigned flags) override;
};
