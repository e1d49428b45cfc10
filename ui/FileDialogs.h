#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/Dialogs.h"

class QWidget;

// A modal file dialog on Qt's own QFileDialog (the same dialog on every
// desktop). The chosen name is kept between uses.
class TFileDialog : public QObject, public core::IFileDialog {
    Q_OBJECT
public:
    bool Execute() override;
    std::string FileName() const override;  // in the file system's 8-bit encoding

    QString FileNameText() const { return fileName_; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Pairs of description and mask: ".txt|*.txt"; several masks split by ";".
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }

protected:
    TFileDialog(QWidget* owner, QFileDialog::AcceptMode mode);

private:
    QFileDialog::AcceptMode mode_;
    QString fileName_;
    QString filter_;
};

// No overwrite confirmation, no extension added to a typed name.
class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget* owner);
};

// Accepts the name of a file that does not exist.
class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QWidget* owner);
};

namespace ui {

// ".txt|*.txt" in Qt's form: ".txt (*.txt)".
QStringList NameFilters(const QString& filter);

}  // namespace ui
