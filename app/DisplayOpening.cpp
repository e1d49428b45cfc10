/*
 * Catches Qt's messages in a process-wide handler, which appends copies to the queue of the
 * instance registered in `watcher`. Opened() puts the earlier handler back, detaches the instance
 * and replays the queue in order. A fatal message ends the process from inside the handler
 * instead. `watcherMutex` guards both the pointer and the queue.
 */
#include "app/DisplayOpening.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Qt may log from its own threads meanwhile.
std::mutex watcherMutex;
DisplayOpening* watcher = nullptr;

// A std::string must not be built from a null pointer, and Qt leaves these context fields null in
// builds without message context.
std::string Copy(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

DisplayOpening::DisplayOpening() {
    const std::lock_guard lock(watcherMutex);
    watcher = this;
    previous_ = qInstallMessageHandler(&DisplayOpening::Hold);
}

DisplayOpening::~DisplayOpening() { Opened(); }

void DisplayOpening::Opened() {
    if (!watching_) return;
    watching_ = false;
    // Restored before the replay, or qt_message_output() would lead back into Hold().
    qInstallMessageHandler(previous_);
    std::vector<Message> held;
    {
        const std::lock_guard lock(watcherMutex);
        held.swap(held_);
        watcher = nullptr;
    }
    for (const Message& message : held) {
        const QMessageLogContext context(
            message.file.c_str(), message.line, message.function.c_str(), message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

void DisplayOpening::SayNoDisplay(const char* reason) {
    std::fprintf(stderr,
                 "array-save-load: needs a graphical session (%s); to run it headless, set QT_QPA_PLATFORM=offscreen\n",
                 reason);
}

void DisplayOpening::Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // While the application object is made, Qt's one fatal error is
        // that no platform could open a display; it would abort next.
        SayNoDisplay("no display could be opened");
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(watcherMutex);
    // A thread may have entered Hold() before the handler was changed and get the lock only after
    // Opened() cleared the pointer.
    if (watcher == nullptr) return;
    watcher->held_.push_back(
        {type, Copy(context.file), Copy(context.function), Copy(context.category), context.line, text});
}
