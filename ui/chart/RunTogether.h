#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace chart {

// Runs the tasks on up to `threads` threads at once: the calling thread,
// which runs the first, and threads of a pool of the chart's own. Each
// thread takes the next task not yet taken until none is left, so a thread
// that starts late takes fewer. Returns once all are done. The tasks must
// not touch each other's data. An exception from a task comes out of here
// once every task is done; of several, the first to be caught.
void RunTogether(std::span<const std::function<void()>> tasks, std::size_t threads);
// The threads of that pool: as many as the cores the program may run on.
std::size_t ThreadsToRunTogether();

}  // namespace chart
