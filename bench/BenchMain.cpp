// Runs the benchmarks inside one QApplication, then prints each pair: the
// median of the repetitions of both sides, measured in the same run, with
// their ranges, and the ratio of the medians.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/Pairs.h"

namespace {

// "A/min_time:3.000/repeats:5/real_time" as "A/real_time".
std::string Plain(std::string name) {
    // Each option is cut from its slash up to the next slash, or to the end of the name. What
    // remains must equal the names in bench::Pairs(), which PrintTable() looks up.
    for (const char* option : {"/min_time:", "/repeats:", "/iterations:"}) {
        const std::size_t start = name.find(option);
        if (start != std::string::npos) {
            const std::size_t end = name.find('/', start + 1);
            name.erase(start, end == std::string::npos ? std::string::npos : end - start);
        }
    }
    return name;
}

// Remembers, by name, the real time per iteration of every repetition, and
// every counter as "name:counter".
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as mean and median are left out, so each stored value is one repetition.
        // Runs without iterations are skipped too, which keeps the division below defined.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                const std::string name = Plain(run.benchmark_name());
                // The accumulated time is in seconds over all iterations, whatever unit the
                // benchmark displays: 0.5 s over 100 iterations is stored as 0.005 and later
                // printed as 5 ms.
                values[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
                for (const auto& [counterName, counter] : run.counters)
                    values[name + ":" + counterName].push_back(counter.value);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> values;
};

struct Spread {
    double median, low, high;
};

// Takes a copy, as it sorts. `values` must not be empty; the collector creates an entry only when
// adding a value to it. An even count averages the middle two: 1, 2, 4, 8 gives 3.
Spread Of(std::vector<double> values, double scale) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median * scale, values.front() * scale, values.back() * scale};
}

// Times in seconds print as milliseconds; other counters (bytes per point)
// as they are.
std::string Show(const Spread& s, bool seconds) {
    char text[96];
    const double unit = seconds ? 1e3 : 1.0;
    std::snprintf(
        text, sizeof text, "%.4g (%.4g-%.4g)%s", s.median * unit, s.low * unit, s.high * unit, seconds ? " ms" : "");
    return text;
}

bool IsTime(const std::string& name) {
    // Only a name ending in exactly ":MB/M" is not a time.
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos || name.compare(colon, std::string::npos, ":MB/M") != 0;
}

void PrintTable(const std::map<std::string, std::vector<double>>& values) {
    std::printf("\nEach pair: median of %d repetitions of ours and of the reference (range), ratio of the medians.\n\n",
                bench::Repetitions);
    std::printf("| pair (ours / reference) | ours | reference | ratio | goal |\n|---|---|---|---|---|\n");
    for (const bench::Pair& pair : bench::Pairs()) {
        const auto ours = values.find(pair.ours);
        // A benchmark that was filtered out or failed has no entry, and its pair gets no row.
        if (ours == values.end()) continue;
        const Spread o = Of(ours->second, 1.0);
        if (pair.reference.empty()) {
            std::printf(
                "| %s | %s | | | %s |\n", pair.title.c_str(), Show(o, IsTime(pair.ours)).c_str(), pair.goal.c_str());
            continue;
        }
        const auto reference = values.find(pair.reference);
        if (reference == values.end()) continue;
        // The scale applies to the reference alone and so enters the ratio: ours 6 against 1.5
        // with scale 2 gives 6 / 3 = 2.
        const Spread r = Of(reference->second, pair.scale);
        std::printf("| %s | %s | %s | %.3g | %s |\n",
                    pair.title.c_str(),
                    Show(o, IsTime(pair.ours)).c_str(),
                    Show(r, IsTime(pair.reference)).c_str(),
                    o.median / r.median,
                    pair.goal.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform while being constructed, so the default must be set before
    // it. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrepareApplication();
    // Removes the flags it recognises from argv, so whatever is left afterwards is reported as an
    // error.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Done while `application` still exists, because widgets kept in statics, like the shared
    // chart of the chart benchmarks, must not outlive it.
    bench::ReleaseAll();
    PrintTable(collector.values);
    benchmark::Shutdown();
    return 0;
}
