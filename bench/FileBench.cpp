// Saving and loading the array file with the real commands, against plain
// C stdio doing the same work; wall-clock time, since syncing waits.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Pairs.h"
#include "core/FileCommands.h"
#include "core/PointStore.h"
#include "core/tests/support/Fakes.h"
#include "core/tests/support/TestFiles.h"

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

// A series list that drops what it is given: the load is timed without the chart.
class DiscardingSeries : public core::ISeries {
public:
    int AddXY(double, double, const std::string&, core::TColor) override { return 0; }
    void Delete(int) noexcept override {}
    void Clear() override {}
};
class DiscardingChart : public core::ISeriesList {
public:
    core::ISeries& Series(int) override { return series_; }

private:
    DiscardingSeries series_;
};

// The real commands with the window's parts faked: the dialogs choose
// `path`, a message box would record a failure.
struct Commands {
    core::PointStore store = PlottedStore();
    DiscardingChart chart;
    fakes::FakeDialog saveDialog, openDialog;
    fakes::FakeMessageBox messageBox;
    fakes::FakeLocale locale{'.'};
    core::FileCommands commands{store, chart, {saveDialog, openDialog, messageBox, 0, locale}};

    explicit Commands(const std::string& path) {
        saveDialog.WillChoose(path);
        openDialog.WillChoose(path);
    }
};

// The same bytes with fprintf to "<path>.tmp", then fflush, fsync, fclose,
// rename over `path` and fsync of the folder.
bool WriteWithStdio(const std::string& folder, const std::string& path, const core::PointStore& store) {
    const std::string temp = path + ".tmp";
    std::FILE* file = std::fopen(temp.c_str(), "w");
    if (file == nullptr) return false;
    std::fprintf(file, "%d\n", store.PointCount);
    for (std::size_t i = 0; i < store.ArrayX.size(); ++i)
        std::fprintf(file, "%zu  %g  %g  \n", i + 1, store.ArrayX[i], store.ArrayY[i]);
    bool ok = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok;
}

// fopen, fgets of the count line, fscanf of each record into the store.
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

// Both saves into one folder, each to its own file. Each iteration of
// either benchmark runs both, the other side untimed, so that the two sides
// meet the disk alike: how long a sync waits drifts over seconds.
struct BothSaves {
    testfiles::TempFolder folder;
    std::string oursPath = folder / "ours.txt";
    std::string stdioPath = folder / "stdio.txt";
    Commands commands{oursPath};

    void Ours(benchmark::State& state) {
        commands.commands.Save();
        if (!commands.messageBox.calls.empty()) state.SkipWithError("the save failed");
    }
    void Stdio(benchmark::State& state) {
        if (!WriteWithStdio(folder / "", stdioPath, commands.store)) state.SkipWithError("the stdio save failed");
    }
    void CheckSameBytes(benchmark::State& state) const {
        if (testfiles::ReadBytes(oursPath) != testfiles::ReadBytes(stdioPath))
            state.SkipWithError("the two files differ");
    }
};

void SaveCommand(benchmark::State& state) {
    BothSaves saves;
    for (auto _ : state) {
        state.PauseTiming();
        saves.Stdio(state);
        state.ResumeTiming();
        saves.Ours(state);
    }
    saves.CheckSameBytes(state);
}

void SaveStdio(benchmark::State& state) {
    BothSaves saves;
    for (auto _ : state) {
        state.PauseTiming();
        saves.Ours(state);
        state.ResumeTiming();
        saves.Stdio(state);
    }
    saves.CheckSameBytes(state);
}

void LoadCommand(benchmark::State& state) {
    const testfiles::TempFolder folder;
    const std::string path = folder / "load.txt";
    WriteWithStdio(folder / "", path, PlottedStore());
    Commands commands(path);
    commands.store = core::PointStore{};
    for (auto _ : state) commands.commands.Load();
    core::PointStore viaStdio;
    ReadWithStdio(path, viaStdio);
    if (!(commands.store == viaStdio)) state.SkipWithError("the two readers disagree");
}

void LoadStdio(benchmark::State& state) {
    const testfiles::TempFolder folder;
    const std::string path = folder / "load.txt";
    WriteWithStdio(folder / "", path, PlottedStore());
    core::PointStore store;
    for (auto _ : state) ReadWithStdio(path, store);
}

[[maybe_unused]] const bool added = bench::AddPairs({
    {"save: the save command (SafeFileWriter: temp file beside the target, write, fsync, rename, fsync of the "
     "folder) / stdio (fprintf to a .tmp file, fflush, fsync, fclose, rename, fsync of the folder); each iteration "
     "also runs the other side's save, untimed",
     "Save/Command/real_time",
     "Save/stdio/real_time",
     "<= 1.2"},
    {"load: the load command (open dialog, ifstream, reading into the store; the 200 points go to a series list "
     "that drops them) / stdio (fopen, fgets, fscanf per record into the store)",
     "Load/Command/real_time",
     "Load/stdio/real_time",
     "<= 1.2"},
});

void Options(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(bench::Repetitions)->MinTime(0.3);
}

}  // namespace

BENCHMARK(SaveCommand)->Name("Save/Command")->Apply(Options);
BENCHMARK(SaveStdio)->Name("Save/stdio")->Apply(Options);
BENCHMARK(LoadCommand)->Name("Load/Command")->Apply(Options);
BENCHMARK(LoadStdio)->Name("Load/stdio")->Apply(Options);
