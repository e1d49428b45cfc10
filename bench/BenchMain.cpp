// Runs the benchmarks inside one QApplication, then prints each pair's ratio,
// measured in the same run.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

#include "Pairs.h"

namespace {

// "A/min_time:3.000/real_time" as "A/real_time".
std::string WithoutMinTime(std::string name) {
    const std::size_t start = name.find("/min_time:");
    if (start != std::string::npos) name.erase(start, name.find('/', start + 1) - start);
    return name;
}

// Remembers the real time per iteration of every run, by name, and every
// counter as "name:counter".
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const std::string name = WithoutMinTime(run.benchmark_name());
                seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
                for (const auto& [counterName, counter] : run.counters) seconds[name + ":" + counterName] = counter.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

void PrintRatios(const std::map<std::string, double>& seconds) {
    std::printf("\n%-52s %12s %12s %9s  %s\n", "pair (ours / reference)", "ours", "reference", "ratio", "goal");
    for (const bench::Pair& pair : bench::Pairs()) {
        const auto ours = seconds.find(pair.ours);
        const auto reference = seconds.find(pair.reference);
        if (ours == seconds.end() || reference == seconds.end()) continue;
        std::printf("%-52s %9.3f ms %9.3f ms %9.3g  %s\n", pair.title.c_str(), ours->second * 1e3,
                    reference->second * 1e3, ours->second / reference->second, pair.goal.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    bench::PrepareApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintRatios(collector.seconds);
    benchmark::Shutdown();
    return 0;
}
