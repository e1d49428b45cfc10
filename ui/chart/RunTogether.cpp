#include "ui/chart/RunTogether.h"

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <new>
#include <thread>

namespace chart {

namespace {

// Not Qt's global pool, whose other users (Qt's own drawing among them)
// would wait for ever on a task handed to a thread that memory running out
// kept from starting. Never destroyed, as destroying a pool waits for such
// a thread too.
QThreadPool& Pool() {
    static QThreadPool* const pool = new QThreadPool;
    return *pool;
}

// Acquires `count` of `done`. Waking from a wait costs tens of
// microseconds: with `look`, this looks for them for up to a millisecond
// first.
void WaitFor(QSemaphore& done, int count, bool look) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (look && std::chrono::steady_clock::now() <= until) {
        if (done.tryAcquire(count)) return;
        std::this_thread::yield();
    }
    done.acquire(count);
}

}  // namespace

std::size_t ThreadsToRunTogether() { return static_cast<std::size_t>(std::max(1, Pool().maxThreadCount())); }

void RunTogether(std::span<const std::function<void()>> tasks, std::size_t threads) {
    // Held by every helper handed to the pool too: one may start, or still
    // be inside release(), after this has returned. A helper that starts
    // once every task is taken touches nothing else.
    struct Shared {
        explicit Shared(std::span<const std::function<void()>> all) : tasks(all) {}
        std::span<const std::function<void()>> tasks;
        std::atomic<std::size_t> next{1};  // the first is the calling thread's
        QSemaphore done;                   // a release for each task a helper ran
        QMutex failureLock;
        std::exception_ptr failure;

        std::size_t Take() { return next.fetch_add(1); }
        void Run(std::size_t i) noexcept {
            try {
                tasks[i]();
            } catch (...) {
                const QMutexLocker lock(&failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    if (tasks.empty()) return;
    const auto shared = std::make_shared<Shared>(tasks);
    // A pool whose thread could not be made (memory running out) says it
    // started the helper, and never runs it: this thread then takes its tasks.
    const std::size_t helpers = std::min(threads, tasks.size()) - std::min<std::size_t>(threads, 1);
    for (std::size_t h = 0; h < helpers; ++h) {
        try {
            Pool().tryStart([shared] {
                for (std::size_t i = shared->Take(); i < shared->tasks.size(); i = shared->Take()) {
                    shared->Run(i);
                    shared->done.release();
                }
            });
        } catch (const std::bad_alloc&) {
            // No room to hand it over: its tasks run here.
        }
    }
    std::size_t ranHere = 1;
    shared->Run(0);
    for (std::size_t i = shared->Take(); i < tasks.size(); i = shared->Take()) {
        shared->Run(i);
        ++ranHere;
    }
    // With no more threads than cores, this one has a core of its own to
    // look a while on.
    WaitFor(shared->done, static_cast<int>(tasks.size() - ranHere), threads <= ThreadsToRunTogether());
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace chart
