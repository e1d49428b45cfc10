#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Two measurements compared: ours over the reference (times `scale`). Each
// names a benchmark ("Name/arg/real_time": its real time per iteration) or
// one of its counters ("Name/arg/real_time:counter").
struct Pair {
    std::string title;  // what the two sides do
    std::string ours;
    std::string reference;  // empty: ours alone, against the goal
    std::string goal;
    double scale = 1.0;
};

// Adds pairs to the table printed after the run. Each benchmark file adds
// the pairs of its own benchmarks at start-up, as it registers them:
//   [[maybe_unused]] const bool added = bench::AddPairs({...});
bool AddPairs(const std::vector<Pair>& pairs);
// Every pair added, in the order added.
const std::vector<Pair>& Pairs();

// The name Google Benchmark reports for `name` run with `argument` and
// measured in real time.
std::string RealTimeName(const std::string& name, std::int64_t argument);

// Every benchmark runs this often; the table shows the median and the range.
inline constexpr int Repetitions = 5;

// Application-wide set-up the measured code expects (fonts of the window).
void PrepareApplication();
// Widgets kept from one benchmark to the next must go while the application
// still exists: `release` runs after the last benchmark, before it ends.
void AtEnd(std::function<void()> release);
void ReleaseAll();

// The resident memory of this process, in bytes, after handing freed memory
// back to the system.
double ResidentBytes();

}  // namespace bench
