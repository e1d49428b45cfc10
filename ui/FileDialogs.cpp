#include "ui/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include "ui/TApplication.h"

namespace ui {

QStringList NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        result.append(QStringLiteral("%1 (%2)").arg(parts[i], masks));
    }
    return result;
}

}  // namespace ui

TFileDialog::TFileDialog(QWidget* owner, QFileDialog::AcceptMode mode) : QObject(owner), mode_(mode) {}

bool TFileDialog::Execute() {
    if (Application != nullptr) Application->InstallQtTexts();
    QFileDialog dialog(qobject_cast<QWidget*>(parent()));  // over the owner
    QFileDialog::Options options = QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails;
#ifndef Q_OS_WIN
    options |= QFileDialog::DontUseNativeDialog;  // Windows has its own common dialogs
#endif
    dialog.setOptions(options);
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!filter_.isEmpty()) dialog.setNameFilters(ui::NameFilters(filter_));
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    fileName_ = chosen.front();
    return true;
}

std::string TFileDialog::FileName() const {
#ifdef Q_OS_WIN
    // The core opens names from UTF-8 through the wide calls, so any name opens.
    return QDir::toNativeSeparators(fileName_).toUtf8().toStdString();
#else
    return QFile::encodeName(fileName_).toStdString();
#endif
}

TSaveDialog::TSaveDialog(QWidget* owner) : TFileDialog(owner, QFileDialog::AcceptSave) {}

TOpenDialog::TOpenDialog(QWidget* owner) : TFileDialog(owner, QFileDialog::AcceptOpen) {}
