/*
 * Keeps two process-wide lists for the benchmarks: the pairs to compare and the callbacks that
 * free kept objects. Both are function-local statics, so static initialisers in other files can
 * add to them whatever order those run in. The remaining functions build benchmark names, install
 * font substitutions and measure memory.
 */
#include "bench/Pairs.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <utility>

#include "ui/Fonts.h"

namespace bench {

namespace {

// Filled during static initialisation, hence created on first use.
std::vector<Pair>& Added() {
    static std::vector<Pair> pairs;
    return pairs;
}

}  // namespace

bool AddPairs(const std::vector<Pair>& pairs) {
    Added().insert(Added().end(), pairs.begin(), pairs.end());
    return true;
}

const std::vector<Pair>& Pairs() { return Added(); }

std::string RealTimeName(const std::string& name, std::int64_t argument) {
    return name + "/" + std::to_string(argument) + "/real_time";
}

void PrepareApplication() { ui::fonts::InstallSubstitutions(); }

namespace {

std::vector<std::function<void()>>& Releases() {
    static std::vector<std::function<void()>> releases;
    return releases;
}

}  // namespace

void AtEnd(std::function<void()> release) { Releases().push_back(std::move(release)); }

void ReleaseAll() {
    // Runs in the order added; a release must not call AtEnd, since growing the vector would
    // invalidate this loop.
    for (const auto& release : Releases()) release();
    Releases().clear();
}

double ResidentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    // The first two statm fields are total and resident size in pages; if reading fails, the
    // result is 0.
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace bench
