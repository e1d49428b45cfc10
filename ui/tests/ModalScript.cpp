#include "ui/tests/ModalScript.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ui/tests/QStringPrinter.h"

namespace {

// As a user dismisses it: a dialog is rejected, any other modal closed.
void Dismiss(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

QAbstractButton* AcceptButton(QFileDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (buttons == nullptr) return nullptr;
    return buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                           : QDialogButtonBox::Open);
}

}  // namespace

ModalScript::ModalScript() {
    connect(&timer_, &QTimer::timeout, this, &ModalScript::Poll);
    timer_.start(20);
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

void ModalScript::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == stepping_) return;
    // A modal that opens while a step still runs (an overwrite question
    // after a click on Save, say) is not the next step's either.
    if (steps_.empty() || stepping_ != nullptr) {
        QString what = QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) what += QLatin1Char(' ') + box->text();
        unexpected_.append(what);
        Dismiss(modal);
        return;
    }
    // Run outside this timer's call: a timer does not fire again while its
    // call runs, and a modal the step opens in its turn would never be seen.
    stepping_ = modal;
    QTimer::singleShot(0, this, [this, step = std::move(steps_.front())] {
        if (stepping_ != nullptr) step(stepping_);
        stepping_ = nullptr;
    });
    steps_.pop_front();
}

ModalScript::Step ChooseFile(const QString& path) {
    return [path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        QAbstractButton* accept = dialog ? AcceptButton(dialog) : nullptr;
        if (edit == nullptr || accept == nullptr) {
            ADD_FAILURE() << "expected a file dialog, got " << modal->metaObject()->className();
            modal->close();
            return;
        }
        // Typed as a user types: into the focused field, which the dialog's
        // late selection of the previous file then leaves alone.
        if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
            // A compositor activates a window only on the user's input, and a
            // headless one never; asking it leaves a request that outlives
            // the dialog. The dialog is made Qt's active window directly.
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            QApplication::setActiveWindow(dialog);
            QT_WARNING_POP
        } else {
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        edit->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(edit->hasFocus());
        edit->setText(path);
        QTest::qWait(50);
        EXPECT_EQ(edit->text(), path);
        QTest::mouseClick(accept, Qt::LeftButton);
    };
}

ModalScript::Step CancelDialog() { return Dismiss; }

ModalScript::Step ReadAndCloseBox(SeenBox& seen) {
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) {
            ADD_FAILURE() << "expected a message box, got " << modal->metaObject()->className();
            modal->close();
            return;
        }
        seen.text = box->text();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label))
                seen.shownText = shown->text(QAccessible::Name);
        seen.caption = box->windowTitle();
        seen.icon = box->icon();
        seen.owner = box->parentWidget();
        for (QAbstractButton* button : box->buttons())
            seen.buttons.append(box->standardButton(button) == QMessageBox::Ok ? QStringLiteral("OK") : button->text());
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok != nullptr)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    };
}

ModalScript::Step InspectFileDialog(SeenFileDialog& seen, ModalScript::Step then) {
    return [&seen, then](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            seen.typedName = edit ? edit->text() : QString();
            seen.nameFilters = dialog->nameFilters();
            seen.defaultSuffix = dialog->defaultSuffix();
            seen.acceptMode = dialog->acceptMode();
            seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen.directory = dialog->directory().absolutePath();
        }
        then(modal);
    };
}
