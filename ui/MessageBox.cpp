/*
 * Shows modal one-button boxes for the core, which names the owner window by a handle that is the
 * widget's address; the handle is turned back into a widget by searching the existing top-level
 * widgets.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QWidget>

#include "ui/TApplication.h"

namespace ui {

core::WindowHandle HandleOf(const QWidget* window) { return reinterpret_cast<core::WindowHandle>(window); }

QWidget* WindowOf(core::WindowHandle handle) {
    // Compared, never dereferenced: a stale handle finds nothing.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (HandleOf(window) == handle) return window;
    }
    return nullptr;
}

void ShowOkBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    // Comes before the box is built, so that its button can take the translated label.
    if (Application != nullptr) Application->InstallQtTexts();
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // The default, AutoText, would render a message that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace ui

int TMessageBox::MessageBoxA(core::WindowHandle owner,
                             const std::string& text,
                             const std::string& caption,
                             unsigned /*flags: MB_OK*/) {
    ui::ShowOkBox(
        ui::WindowOf(owner), QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text));
    return IDOK;
}
