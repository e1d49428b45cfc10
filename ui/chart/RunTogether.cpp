#include "ui/chart/RunTogether.h"

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <exception>

namespace chart {

void RunTogether(std::span<const std::function<void()>> tasks) {
    QSemaphore done;
    QMutex failureLock;
    std::exception_ptr failure;
    const auto run = [&](const std::function<void()>& task) noexcept {
        try {
            task();
        } catch (...) {
            const QMutexLocker lock(&failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    int started = 0;
    for (std::size_t i = 1; i < tasks.size(); ++i) {
        bool onPool = false;
        try {
            onPool = QThreadPool::globalInstance()->tryStart([&run, &done, &task = tasks[i]] {
                run(task);
                done.release();
            });
        } catch (const std::bad_alloc&) {
            // No room to hand it over: it runs here.
        }
        if (onPool)
            ++started;
        else
            run(tasks[i]);
    }
    if (!tasks.empty()) run(tasks[0]);
    done.acquire(started);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace chart
