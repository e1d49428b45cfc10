#include "ui/chart/RunTogether.h"

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <exception>
#include <memory>

namespace chart {

void RunTogether(std::span<const std::function<void()>> tasks) {
    // Held by every task handed over too: a task may still be inside
    // release() when the wait here is over.
    struct Shared {
        QSemaphore done;
        QMutex failureLock;
        std::exception_ptr failure;

        void Run(const std::function<void()>& task) noexcept {
            try {
                task();
            } catch (...) {
                const QMutexLocker lock(&failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const auto shared = std::make_shared<Shared>();
    int started = 0;
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        bool onPool = false;
        try {
            onPool = QThreadPool::globalInstance()->tryStart([shared, &task = tasks[i]] {
                shared->Run(task);
                shared->done.release();
            });
        } catch (const std::bad_alloc&) {
            // No room to hand it over: it runs here.
        }
        if (onPool)
            ++started;
        else
            shared->Run(tasks[i]);
    }
    if (!tasks.empty()) shared->Run(tasks[0]);
    shared->done.acquire(started);
    if (shared->failure) std::rethrow_exception(shared->failure);
}

}  // namespace chart
