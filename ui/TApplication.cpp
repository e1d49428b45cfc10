#include "ui/TApplication.h"

#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <stdexcept>

#include "ui/Fonts.h"
#include "ui/MessageBox.h"

TApplication* Application = nullptr;

namespace ui {

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return name;
    const qsizetype first = name.front().isHighSurrogate() ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

QString ErrorDisplayText(const QString& message) {
    // A character beyond 16 bits ends in a low surrogate, which sorts after "." as well.
    if (!message.isEmpty() && message.back() > u'.') return message + QLatin1Char('.');
    return message;
}

namespace {

// Without an application object (a window on a bare QApplication) there is
// no error display: the message goes to Qt's log.
void Report(const std::exception& error, QWidget* window) {
    if (Application != nullptr)
        Application->ShowException(error, window);
    else
        qCritical("%s", error.what());
}

}  // namespace

void Dispatch(QWidget* window, const std::function<void()>& handler) {
    // Errors of the commands (core::Exception) and any other exception alike:
    // shown, and the window goes on.
    try {
        handler();
    } catch (const std::exception& error) {
        Report(error, window);
    } catch (...) {
        Report(std::runtime_error("unknown exception"), window);
    }
}

}  // namespace ui

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(ui::ApplicationTitle(applicationFilePath())) {
    Application = this;
    // A write past the file-size limit then fails with EFBIG and the save
    // reports it, instead of the signal ending the program.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The installed desktop entry of the same name; its icon is set in Run().
    setDesktopFileName(QStringLiteral("array-save-load"));
}

TApplication::~TApplication() {
    forms_.clear();
    Application = nullptr;
}

void TApplication::Initialize() {
    ui::fonts::InstallSubstitutions();
    setFont(ui::fonts::PGothic());
}

void TApplication::InstallQtTexts() {
    if (qtTextsTried_) return;
    qtTextsTried_ = true;
    // The window speaks Japanese; so do the file dialogs when Qt's texts are installed.
    if (qtTexts_.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTexts_);
}

void TApplication::AddForm(std::unique_ptr<QWidget> form) {
    if (mainForm_ == nullptr) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

int TApplication::Run() {
    if (mainForm_ == nullptr) return 0;
    mainForm_->show();
    // Looking the icon up in the icon theme reads the theme's index files,
    // a tenth of the start-up; the first frame does not show the icon, so it
    // is set once that frame is drawn.
    if (QWindow* window = mainForm_->windowHandle())
        window->installEventFilter(this);
    else
        SetIcon();
    return exec();
}

bool TApplication::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == mainForm_->windowHandle()) {
        watched->removeEventFilter(this);
        // Queued: runs once the exposure has been painted and flushed.
        QMetaObject::invokeMethod(this, &TApplication::SetIcon, Qt::QueuedConnection);
    }
    return QApplication::eventFilter(watched, event);
}

void TApplication::SetIcon() {
    // The installed desktop entry's icon of the same name.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("array-save-load")));
}

void TApplication::ShowException(const std::exception& error, QWidget* owner) const {
    if (owner == nullptr) owner = activeWindow() != nullptr ? activeWindow() : mainForm_;
    ui::ShowOkBox(owner, QMessageBox::Critical, title_, ui::ErrorDisplayText(QString::fromUtf8(error.what())));
}
