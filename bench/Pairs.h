#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Two benchmarks whose times are compared: ours over the reference.
struct Pair {
    std::string title;
    std::string ours;
    std::string reference;
    std::string goal;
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

// Application-wide set-up the measured code expects (fonts of the window).
void PrepareApplication();

}  // namespace bench
