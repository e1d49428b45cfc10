// Tasks run on several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ui/chart/RunTogether.h"

namespace {

// More tasks than the pool has threads, so that some run on the calling
// thread; slow enough to be still running while the others fail.
TEST(RunTogether, RunsEveryTaskOnceAndPassesOnAFailureOnceAllAreDone) {
    const int count = static_cast<int>(chart::ThreadsToRunTogether()) + 8;
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    std::vector<std::function<void()>> tasks;
    for (int i = 0; i < count; ++i)
        tasks.emplace_back([&runs, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 3 == 0 ? 20 : 1));
            ++runs[static_cast<std::size_t>(i)];
            if (i == 2 || i == 5) throw std::runtime_error("task failed");
        });
    EXPECT_THROW(chart::RunTogether(tasks), std::runtime_error);
    for (int i = 0; i < count; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "task " << i;

    tasks.erase(tasks.begin() + 2, tasks.begin() + 6);
    EXPECT_NO_THROW(chart::RunTogether(tasks));
    EXPECT_NO_THROW(chart::RunTogether({}));
}

}  // namespace
