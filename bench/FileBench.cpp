// Saving and loading the array file, ours and a plain C stdio writer and
// reader of the same bytes.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>

#include "ArrayFile.h"
#include "Pairs.h"
#include "PointStore.h"
#include "TestFiles.h"

namespace {

// A store as the plot command leaves it, with values that need every digit.
core::PointStore PlottedStore() {
    core::PointStore store;
    for (int i = 0; i < core::PointStore::Capacity; ++i) {
        store.ArrayX[static_cast<std::size_t>(i)] = (i + 1) / 3.0;
        store.ArrayY[static_cast<std::size_t>(i)] = (i + 1) * 2.0e5 / 7.0;
    }
    store.PointCount = core::PointStore::Capacity;
    return store;
}

void WriteWithStdio(const std::string& path, const core::PointStore& store) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return;
    std::fprintf(file, "%d\n", store.PointCount);
    for (std::size_t i = 0; i < store.ArrayX.size(); ++i)
        std::fprintf(file, "%zu  %g  %g  \n", i + 1, store.ArrayX[i], store.ArrayY[i]);
    std::fclose(file);
}

void ReadWithStdio(const std::string& path, core::PointStore& store) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return;
    char countLine[10];
    if (std::fgets(countLine, sizeof countLine, file) != nullptr) {
        store.PointCount = static_cast<int>(std::strtol(countLine, nullptr, 10));
        double record = 0;
        for (std::size_t i = 0; i < store.ArrayX.size() && static_cast<int>(i) < store.PointCount; ++i)
            if (std::fscanf(file, "%lf %lf %lf", &record, &store.ReadX, &store.ReadY) == 3) {
                store.ArrayX[i] = store.ReadX;
                store.ArrayY[i] = store.ReadY;
            }
    }
    std::fclose(file);
}

void SaveOurs(benchmark::State& state) {
    const core::PointStore store = PlottedStore();
    const testfiles::TempFolder folder;
    const std::string path = folder / "ours.txt";
    for (auto _ : state) {
        std::ofstream out(path);
        core::WriteArrayFile(out, store);
    }
    WriteWithStdio(folder / "stdio.txt", store);
    if (testfiles::ReadBytes(path) != testfiles::ReadBytes(folder / "stdio.txt"))
        state.SkipWithError("the two files differ");
}

void SaveStdio(benchmark::State& state) {
    const core::PointStore store = PlottedStore();
    const testfiles::TempFolder folder;
    const std::string path = folder / "stdio.txt";
    for (auto _ : state) WriteWithStdio(path, store);
}

void LoadOurs(benchmark::State& state) {
    const testfiles::TempFolder folder;
    const std::string path = folder / "load.txt";
    WriteWithStdio(path, PlottedStore());
    core::PointStore store;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        core::ReadArrayFile(in, store, '.');
    }
    core::PointStore viaStdio;
    ReadWithStdio(path, viaStdio);
    if (!(store == viaStdio)) state.SkipWithError("the two readers disagree");
}

void LoadStdio(benchmark::State& state) {
    const testfiles::TempFolder folder;
    const std::string path = folder / "load.txt";
    WriteWithStdio(path, PlottedStore());
    core::PointStore store;
    for (auto _ : state) ReadWithStdio(path, store);
}

[[maybe_unused]] const bool added = bench::AddPairs({
    {"save: WriteArrayFile / stdio writer", "Save/WriteArrayFile", "Save/stdio", "<= 2"},
    {"load: ReadArrayFile / stdio reader", "Load/ReadArrayFile", "Load/stdio", "<= 2"},
});

}  // namespace

BENCHMARK(SaveOurs)->Name("Save/WriteArrayFile")->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveStdio)->Name("Save/stdio")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadOurs)->Name("Load/ReadArrayFile")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadStdio)->Name("Load/stdio")->Unit(benchmark::kMicrosecond);
