#include "ui/FileDialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <cstring>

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

namespace {

// Texts of Qt's file dialog that its Japanese catalogue lacks: the type
// column's names for a folder and for the root folder.
class MissingJapaneseTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context,
                      const char* source,
                      const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
        struct Text {
            const char* english;
            const char16_t* japanese;
        };
        static constexpr Text texts[] = {
            {"Folder", u"フォルダ"},  // as in Qt's own "新しいフォルダの作成"
            {"Drive", u"ドライブ"},
        };
        for (const Text& text : texts)
            if (std::strcmp(source, text.english) == 0) return QString::fromUtf16(text.japanese);
        return {};
    }

    bool isEmpty() const override { return false; }
};

// Qt's file list writes sizes and dates in the form of the user's locale;
// this shows them in Japanese form, like everything else in the dialog.
class JapaneseFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const QVariant shown = QIdentityProxyModel::data(index, role);
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || shown.toString().isEmpty()) return shown;
        const QModelIndex source = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        switch (index.column()) {
        case SizeColumn:
            return japanese.formattedDataSize(files->size(source));
        case DateColumn:
            return japanese.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return shown;
        }
    }

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int SizeColumn = 1;
    static constexpr int DateColumn = 3;
};

// Once: the dialogs then speak Japanese whatever the user's locale, as
// the window does; file types come in the default locale's language. The
// decimal separator of saved files still follows the system locale.
void SpeakJapanese() {
    static bool done = false;
    if (done) return;
    done = true;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QCoreApplication::installTranslator(new MissingJapaneseTexts(QCoreApplication::instance()));
}

}  // namespace

}  // namespace ui

TFileDialog::TFileDialog(QWidget* owner, QFileDialog::AcceptMode mode) : QObject(owner), mode_(mode) {}

bool TFileDialog::Execute() {
    if (Application != nullptr) Application->InstallQtTexts();
    ui::SpeakJapanese();
    QFileDialog dialog(qobject_cast<QWidget*>(parent()));  // over the owner
    QFileDialog::Options options = QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails;
#ifdef Q_OS_WIN
    // Windows has its own common dialogs, in the user's own language.
#else
    options |= QFileDialog::DontUseNativeDialog;
    dialog.setProxyModel(new ui::JapaneseFileDetails(&dialog));  // owned by the dialog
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
