#include "ui/chart/RunTogether.h"

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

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

}  // namespace

std::size_t ThreadsToRunTogether() { return static_cast<std::size_t>(std::max(1, Pool().maxThreadCount())); }

void RunTogether(std::span<const std::function<void()>> tasks) {
    // Held by every task handed over too: one may start, or still be inside
    // release(), after this has returned.
    struct Shared {
        explicit Shared(std::size_t count) : taken(count) {}
        // Whoever takes a task first runs it. A pool whose thread could not
        // be made (memory running out) says it started the task, and never
        // runs it: this thread then takes it.
        std::vector<std::atomic<bool>> taken;
        QSemaphore done;  // a release for each task a pool thread took
        QMutex failureLock;
        std::exception_ptr failure;

        bool Take(std::size_t i) { return !taken[i].exchange(true); }
        void Run(const std::function<void()>& task) noexcept {
            try {
                task();
            } catch (...) {
                const QMutexLocker lock(&failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const auto shared = std::make_shared<Shared>(tasks.size());
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        try {
            Pool().tryStart([shared, i, &task = tasks[i]] {
                if (!shared->Take(i)) return;
                shared->Run(task);
                shared->done.release();
            });
        } catch (const std::bad_alloc&) {
            // No room to hand it over: it runs here.
        }
    }
    int takenByPool = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        if (shared->Take(i))
            shared->Run(tasks[i]);
        else
            ++takenByPool;
    shared->done.acquire(takenByPool);
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace chart
