#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QTranslator>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

class QWidget;

// The application object: start-up, the forms it owns, the message loop and
// the error display. Takes only Qt's own command-line options.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Fonts.
    void Initialize();

    // The Japanese texts of Qt's own dialogs, installed when the first of
    // them opens rather than at start-up, which shows none.
    void InstallQtTexts();

    // Creates a form; the first one created becomes the main window.
    template <class Form>
    void CreateForm(Form*& reference) {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main window and dispatches events until it is closed.
    int Run();

    QWidget* MainForm() const { return mainForm_; }
    QString Title() const { return title_; }

    // The error display: a modal box with the message, an error icon and OK,
    // over `owner`, else over the active or the main window.
    void ShowException(const std::exception& error, QWidget* owner = nullptr) const;

    // Tries again and again to set the memory for the out-of-memory box
    // aside, until that works.
    void SetMemoryAsideLater() noexcept;
    static constexpr int ReserveRetryInterval = 500;  // ms

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetIcon();
    void AddForm(std::unique_ptr<QWidget> form);

    QString title_;
    QTranslator qtTexts_;
    bool qtTextsTried_ = false;
    std::vector<std::unique_ptr<QWidget>> forms_;
    QWidget* mainForm_ = nullptr;
    QTimer reserveRetry_;
};

// The one application object while it exists.
extern TApplication* Application;

namespace ui {

// The executable's name without folder, cut before its first ".", every
// character after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// The message with "." appended when its last character sorts after ".".
QString ErrorDisplayText(const QString& message);

// The error display for an exception that left a handler (nullptr: one that
// is no std::exception). Never throws: where the box cannot be shown, the
// message goes to standard error.
void ShowEscaped(QWidget* window, const std::exception* error) noexcept;
// The same for running out of memory: the box is shown from memory held in
// reserve for it.
void ShowOutOfMemory(QWidget* window) noexcept;
// Sets that reserve aside again once memory allows.
void KeepMemoryAside() noexcept;
// A line on standard error, written without allocating or taking a lock.
void WriteToStandardError(const char* text) noexcept;

// Runs one event handler of `window`. An exception that leaves it is shown by
// the error display over that window and goes no further: none may cross Qt's
// event loop. Taken as it is, not wrapped in anything that would allocate.
template <class Handler>
void Dispatch(QWidget* window, Handler&& handler) noexcept {
    // Errors of the commands (core::Exception) and any other exception alike:
    // shown, and the window goes on.
    KeepMemoryAside();
    try {
        handler();
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory(window);
    } catch (const std::exception& error) {
        ShowEscaped(window, &error);
    } catch (...) {
        ShowEscaped(window, nullptr);
    }
}

}  // namespace ui
