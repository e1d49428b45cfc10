#pragma once

#include <functional>
#include <span>

namespace chart {

// Runs the first task on the calling thread and the others each on a free
// thread of Qt's global pool, or here when no pool thread has taken them by
// the time this thread is free, and returns once all are done. The tasks must not touch each other's data. An
// exception from a task comes out of here once every task is done; of
// several, the first to be caught.
void RunTogether(std::span<const std::function<void()>> tasks);

}  // namespace chart
