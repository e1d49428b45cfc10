#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace chart {

// Runs the first task on the calling thread and the others each on a free
// thread of a pool of the chart's own, or here when no pool thread has taken
// them by the time this thread is free, and returns once all are done. The tasks must not touch each other's data. An
// exception from a task comes out of here once every task is done; of
// several, the first to be caught.
void RunTogether(std::span<const std::function<void()>> tasks);
// The threads of that pool: as many as the cores the program may run on.
std::size_t ThreadsToRunTogether();

}  // namespace chart
