#include "ui/chart/RunTogether.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace chart {

namespace {

// The tasks of one RunTogether. Held by every helper that takes part too:
// one may still be inside release() after RunTogether has returned. A
// helper that comes once every task is taken touches nothing else.
struct Job {
    explicit Job(std::span<const std::function<void()>> all) : tasks(all) {}
    std::span<const std::function<void()>> tasks;
    std::atomic<std::size_t> next{1};  // the first is the calling thread's
    QSemaphore done;                   // a release for each task a helper ran
    QMutex failureLock;
    std::exception_ptr failure;

    std::size_t Take() { return next.fetch_add(1); }
    bool TasksLeft() const { return next.load() < tasks.size(); }
    void Run(std::size_t i) noexcept {
        try {
            tasks[i]();
        } catch (...) {
            const QMutexLocker lock(&failureLock);
            if (!failure) failure = std::current_exception();
        }
    }
    void Help() noexcept {
        for (std::size_t i = Take(); i < tasks.size(); i = Take()) {
            Run(i);
            done.release();
        }
    }
};

// Threads of the chart's own, each waiting on a flag of its own: waking a
// dozen this way takes tens of microseconds, where a QThreadPool wakes its
// threads one after the other under one lock, and the last of a dozen
// started 130-200 µs later. Not Qt's global pool either, whose other users
// (Qt's own drawing among them) would share these threads. Never
// destroyed: at exit a helper may still be waiting.
class Helpers {
public:
    static Helpers& Get() {
        static Helpers* const helpers = new Helpers;
        return *helpers;
    }

    // Hands `job` to up to `count` helpers that wait for one, making more
    // as needed up to ThreadsToRunTogether(). Helpers still on their way
    // back from another job join it when they come, until Finish. Fewer
    // take it when threads cannot be made (memory running out): the
    // calling thread then runs their tasks.
    void Start(const std::shared_ptr<Job>& job, std::size_t count) {
        Helper* taken = nullptr;
        {
            const std::lock_guard lock(lock_);
            while (waitingCount_ < count && made_.size() < ThreadsToRunTogether() && Make()) {}
            for (; count > 0 && waiting_ != nullptr; --count, --waitingCount_) {
                Helper* const helper = waiting_;
                waiting_ = helper->next;
                helper->next = taken;
                taken = helper;
            }
            if (count > 0) {
                try {
                    short_.push_back({job, count});
                } catch (const std::bad_alloc&) {
                    // It makes do with those it has.
                }
            }
        }
        while (taken != nullptr) {
            // Once woken, it may be back among the waiting, its next another's.
            Helper* const helper = taken;
            taken = helper->next;
            helper->job = job;
            helper->woken.store(true, std::memory_order_release);
            helper->woken.notify_one();
        }
    }

    // Once every task of `job` is taken: no more helpers join it.
    void Finish(const Job& job) noexcept {
        const std::lock_guard lock(lock_);
        std::erase_if(short_, [&](const Short& s) { return s.job.get() == &job; });
    }

private:
    struct Helper {
        std::atomic<bool> woken{false};
        std::shared_ptr<Job> job;
        Helper* next = nullptr;  // among the waiting, or those being woken
    };

    // Under lock_: one more helper, waiting.
    bool Make() {
        try {
            made_.reserve(made_.size() + 1);
            auto helper = std::make_unique<Helper>();
            std::thread([this, at = helper.get()] { Serve(*at); }).detach();
            Wait(*helper);
            made_.push_back(std::move(helper));
            return true;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {}
        return false;
    }

    // Under lock_.
    void Wait(Helper& helper) {
        helper.next = waiting_;
        waiting_ = &helper;
        ++waitingCount_;
    }

    void Serve(Helper& helper) {
        for (;;) {
            helper.woken.wait(false, std::memory_order_acquire);
            std::shared_ptr<Job> job = std::move(helper.job);
            helper.woken.store(false, std::memory_order_relaxed);
            while (job) {
                job->Help();
                job = Next(helper);
            }
        }
    }

    // A job still short of helpers, or none: then `helper` waits.
    std::shared_ptr<Job> Next(Helper& helper) {
        const std::lock_guard lock(lock_);
        for (auto it = short_.begin(); it != short_.end(); ++it) {
            if (!it->job->TasksLeft()) continue;
            std::shared_ptr<Job> job = it->job;
            if (--it->count == 0) short_.erase(it);
            return job;
        }
        Wait(helper);
        return nullptr;
    }

    struct Short {
        std::shared_ptr<Job> job;
        std::size_t count;  // helpers it still lacks
    };

    std::mutex lock_;
    std::vector<Short> short_;
    std::vector<std::unique_ptr<Helper>> made_;
    Helper* waiting_ = nullptr;  // a stack, through Helper::next
    std::size_t waitingCount_ = 0;
};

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

std::size_t ThreadsToRunTogether() {
    static const std::size_t threads = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    return threads;
}

void RunTogether(std::span<const std::function<void()>> tasks, std::size_t threads) {
    if (tasks.empty()) return;
    const auto job = std::make_shared<Job>(tasks);
    const std::size_t helpers = std::min(threads, tasks.size()) - std::min<std::size_t>(threads, 1);
    bool helped = false;
    if (helpers > 0) {
        try {
            Helpers::Get().Start(job, helpers);
            helped = true;
        } catch (const std::bad_alloc&) {
            // No room for the helpers: their tasks run here.
        }
    }
    std::size_t ranHere = 1;
    job->Run(0);
    for (std::size_t i = job->Take(); i < tasks.size(); i = job->Take()) {
        job->Run(i);
        ++ranHere;
    }
    if (helped) Helpers::Get().Finish(*job);
    // With no more threads than cores, this one has a core of its own to
    // look a while on.
    WaitFor(job->done, static_cast<int>(tasks.size() - ranHere), threads <= ThreadsToRunTogether());
    if (job->failure) std::rethrow_exception(job->failure);
}

}  // namespace chart
