#include "ui/TApplication.h"

#ifdef _WIN32
#include <io.h>
#else
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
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

void WriteToStandardError(const char* text) noexcept {
    for (const char* part : {"array-save-load: ", text, "\n"}) {
        std::size_t left = std::strlen(part);
        while (left > 0) {
#ifdef _WIN32
            const int written = ::_write(2, part, static_cast<unsigned>(std::min<std::size_t>(left, 1u << 20)));
#else
            const ssize_t written = ::write(STDERR_FILENO, part, left);
#endif
            if (written <= 0) return;
            part += written;
            left -= static_cast<std::size_t>(written);
        }
    }
}

namespace {

// Address space set aside at start-up, untouched, and given back when memory
// runs out, so that the error display then has room to show its box.
class MemoryReserve {
public:
    static constexpr std::size_t Size = 8u << 20;
    // Whether the reserve is held now.
    static bool Fill() noexcept {
        if (block_ == nullptr) block_ = Map();
        return block_ != nullptr;
    }
    // Whether there was a reserve to give back.
    static bool Release() noexcept {
        const bool held = block_ != nullptr;
        if (held) Unmap(block_);
        block_ = nullptr;
        return held;
    }

private:
#ifdef _WIN32
    static void* Map() noexcept { return new (std::nothrow) char[Size]; }
    static void Unmap(void* block) noexcept { delete[] static_cast<char*>(block); }
#else
    // Mapped of its own rather than taken from the heap, which keeps a block
    // it got back once it grew past its threshold for mappings: given back,
    // the reserve is room for the box's own mappings too (window buffers).
    static void* Map() noexcept {
        void* block = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    static void Unmap(void* block) noexcept { ::munmap(block, Size); }
#endif
    static inline void* block_ = nullptr;
};

}  // namespace

void ShowEscaped(QWidget* window, const std::exception* error) noexcept {
    const char* text = error != nullptr ? error->what() : "unknown exception";
    try {
        // Without an application object (a window on a bare QApplication)
        // there is no error display: the message goes to Qt's log.
        if (Application == nullptr) {
            qCritical("%s", text);
            return;
        }
        if (error != nullptr)
            Application->ShowException(*error, window);
        else
            Application->ShowException(std::runtime_error(text), window);
    } catch (...) {
        WriteToStandardError(text);
    }
}

void ShowOutOfMemory(QWidget* window) noexcept {
    static const std::bad_alloc outOfMemory;
    // Qt's widgets are not safe against an allocation failing half way: with
    // no reserve to build the box from, it is not tried.
    if (!MemoryReserve::Release()) {
        WriteToStandardError(outOfMemory.what());
        return;
    }
    ShowEscaped(window, &outOfMemory);
    // What the box took and gave back goes back to the system, to make room.
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
    // Memory may still be short; the reserve is then set aside once it is
    // not, also when no command runs until memory runs out again.
    if (!MemoryReserve::Fill() && Application != nullptr) Application->SetMemoryAsideLater();
}

void KeepMemoryAside() noexcept { MemoryReserve::Fill(); }

}  // namespace ui

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(ui::ApplicationTitle(applicationFilePath())) {
    Application = this;
    ui::MemoryReserve::Fill();
    reserveRetry_.setInterval(ReserveRetryInterval);
    connect(&reserveRetry_, &QTimer::timeout, this, [this] {
        if (ui::MemoryReserve::Fill()) reserveRetry_.stop();
    });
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

void TApplication::SetMemoryAsideLater() noexcept {
    try {
        reserveRetry_.start();
    } catch (...) {
        // Without memory even to start the timer, the next command sets the
        // reserve aside before it runs.
    }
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
