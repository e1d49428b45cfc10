#pragma once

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

// Every pair, of the benchmarks that were built into this program.
std::vector<Pair> Pairs();

// Application-wide set-up the measured code expects (fonts of the window).
void PrepareApplication();

}  // namespace bench
