// Fuzz target for the load command: the input is the file's content. Each
// input is loaded through the real command (a real file, read by path) and
// through the array file reader on a string stream, in two window states, and
// checked against the reference model and the store's invariants; what was
// loaded is then saved and compared with the model's bytes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "core/ArrayFile.h"
#include "core/Exceptions.h"
#include "core/tests/support/Harness.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
    std::abort();
}

// For fixed messages; one that has to be put together goes to Fail() behind
// an if, so that the inputs that pass build no strings.
void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// One in-memory file, rewritten for every input and opened by its path.
class InputFile {
public:
    InputFile() : fd_(memfd_create("fuzz-load-input", 0)) {
        Check(fd_ >= 0, "memfd_create failed");
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    void Write(std::string_view bytes) {
        Check(ftruncate(fd_, 0) == 0, "ftruncate failed");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            Check(n > 0, "pwrite failed");
            done += static_cast<std::size_t>(n);
        }
    }
    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

struct Start {
    char separator;
    bool plotted;
    double readX;
    double readY;
};

void LoadIn(const Start& start, const InputFile& file, std::string_view bytes) {
    robustness::World w(start.separator);
    if (start.plotted) w.plot.Plot();
    w.store.ReadX = start.readX;
    w.store.ReadY = start.readY;
    const core::PointStore before = w.store;
    refmodel::State model = robustness::ModelOf(w);
    const refmodel::State initial = model;

    w.openDialog.WillChoose(file.Path());
    const refmodel::Result expected = refmodel::LoadBytes(model, bytes, start.separator);
    try {
        w.files.Load();
        if (expected.outcome != refmodel::Outcome::Done) Fail("load succeeded, expected: " + expected.message);
    } catch (const core::EConvertError& e) {
        if (expected.outcome != refmodel::Outcome::ConvertError)
            Fail(std::string("unexpected EConvertError: ") + e.what());
        if (e.what() != expected.message) Fail(std::string("message: ") + e.what() + " expected: " + expected.message);
        Check(robustness::StateDifference(w, initial).empty(), "state changed on EConvertError");
    }
    Check(w.store.PointCount <= core::PointStore::Capacity, "PointCount above capacity");
    for (std::size_t k = robustness::EntriesOf(w.store.PointCount); k < w.store.ArrayX.size(); ++k) {
        if (!robustness::SameBits(w.store.ArrayX[k], before.ArrayX[k]) ||
            !robustness::SameBits(w.store.ArrayY[k], before.ArrayY[k]))
            Fail("entry beyond the count changed at " + std::to_string(k));
    }
    if (const auto d = robustness::StateDifference(w, model); !d.empty()) Fail("differs from the model: " + d);

    // Whatever a load can put into the store is saved as the model writes it.
    std::ostringstream saved;
    core::WriteArrayFile(saved, w.store);
    Check(saved.str() == refmodel::SaveBytes(model.store), "saved bytes differ from the model's");

    // The reader on its own, from a stream of the same bytes.
    core::PointStore streamStore = before;
    std::istringstream raw{std::string(bytes)};
    try {
        core::ReadArrayFile(raw, streamStore, start.separator);
    } catch (const core::EConvertError&) {
        Check(streamStore == before, "reader changed the store on EConvertError");
    }
    if (const auto d = robustness::StoreDifference(streamStore, model.store); !d.empty())
        Fail("reader differs from the model: " + d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    file.Write(bytes);
    LoadIn(Start{'.', false, 0.0, 0.0}, file, bytes);
    LoadIn(Start{',', true, -3.5, 7.25}, file, bytes);
    return 0;
}
