// Tasks run on several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ui/chart/RunTogether.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// More tasks than the pool has threads, so that some run on the calling
// thread; slow enough to be still running while the others fail.
TEST(RunTogether, RunsEveryTaskOnceOnAtMostTheThreadsAskedAndPassesOnAFailureOnceAllAreDone) {
    const std::size_t pool = chart::ThreadsToRunTogether();
    for (const std::size_t threads : {std::size_t{1}, std::size_t{2}, pool, pool + 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const int count = static_cast<int>(pool) + 8;
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        std::atomic<int> running = 0, mostRunning = 0;
        std::thread::id firstRanOn;
        std::vector<std::function<void()>> tasks;
        for (int i = 0; i < count; ++i)
            tasks.emplace_back([&, i] {
                const int now = ++running;
                for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {}
                if (i == 0) firstRanOn = std::this_thread::get_id();
                std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 == 0 ? 20 : 1));
                ++runs[static_cast<std::size_t>(i)];
                --running;
                if (i == 2 || i == 5) throw std::runtime_error("task failed");
            });
        EXPECT_THROW(chart::RunTogether(tasks, threads), std::runtime_error);
        for (int i = 0; i < count; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "task " << i;
        EXPECT_LE(mostRunning.load(), static_cast<int>(std::min(threads, pool + 1)));
        EXPECT_EQ(firstRanOn, std::this_thread::get_id());

        tasks.erase(tasks.begin() + 2, tasks.begin() + 6);
        EXPECT_NO_THROW(chart::RunTogether(tasks, threads));
        EXPECT_NO_THROW(chart::RunTogether({}, threads));
    }
}

// A frame's tasks run tasks of their own, on helpers that then wait for
// the next frame: every task runs once, and after many frames the helpers
// still come, as many as asked for.
TEST(RunTogether, TasksRunningTasksOfTheirOwnRunOnceAndTheHelpersComeBackFrameAfterFrame) {
    const std::size_t pool = chart::ThreadsToRunTogether();
    for (int frame = 0; frame < 300; ++frame) {
        std::atomic<int> inner = 0;
        std::vector<std::function<void()>> outer;
        for (int o = 0; o < 3; ++o)
            outer.emplace_back([&] {
                const std::vector<std::function<void()>> tasks(8, [&] { ++inner; });
                chart::RunTogether(tasks, std::max<std::size_t>(1, pool / 2));
            });
        chart::RunTogether(outer, pool);
        ASSERT_EQ(inner.load(), 24) << "frame " << frame;
    }
    if (pool < 2) GTEST_SKIP() << "one core: no helpers";
    // Each task waits for all the others: only with a helper for each do
    // they all come before the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::atomic<std::size_t> arrived = 0, inTime = 0;
    const std::vector<std::function<void()>> meeting(pool, [&] {
        ++arrived;
        if (std::chrono::steady_clock::now() < deadline) ++inTime;
        while (arrived < pool && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    chart::RunTogether(meeting, pool);
    EXPECT_EQ(inTime.load(), pool);
}

#ifdef __linux__
// As many threads as the cores this process may run on, also when kept to
// fewer than the machine has: the chart then shares out its tasks otherwise.
TEST(RunTogether, HasAThreadForEachCoreThisProcessMayRunOn) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(chart::ThreadsToRunTogether(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
    if (const char* kept = std::getenv("ASL_TEST_CPUS")) {
        EXPECT_LE(CPU_COUNT(&allowed), std::atoi(kept));
    }
}
#endif

}  // namespace
