#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace core {

enum class SaveOutcome {
    Saved,
    OpenFailed,   // the target may not or cannot be written: nothing was touched
    WriteFailed,  // writing the new content failed: the target is as it was
};

// The steps of a save, in order.
enum class SaveStep {
    TempCreated,     // the new file exists, locked, readable by its owner alone, still empty
    ContentWritten,  // its content is written and synced to disk
    TempNamed,       // it has its final mode and a temporary name beside the target
    Replaced,        // it has taken the target's place
};

// For tests: watches a save between its steps, or makes it create a named
// temporary file, as on file systems without unnamed files.
struct SaveProbe {
    std::function<void(SaveStep step, int tempFd)> onStep;
    bool namedTempOnly = false;
};

// Replaces a file's content so that a failure never destroys what it held:
// the new content goes to a fresh file beside the target, which takes the
// target's place only once it is completely written, flushed, synced and
// closed. A symbolic link keeps pointing where it did; the file it points to
// gets the new content and keeps its permission bits. A target that is
// read-only (also one with no write bit at all, which root could still
// write) or not a regular file is refused.
//
// The new file has no name while it is written, where the file system allows
// that, and is readable by its owner alone until it is complete. Each save
// holds a lock on its new file; a save removes the temporary files of its
// target that no live save holds, so a crash leaves nothing behind for long.
class SafeFileWriter {
public:
    // Writes the content to the stream it is given; setting the stream's
    // failbit or badbit makes the save fail.
    using Content = std::function<void(std::ostream&)>;

    SafeFileWriter() = default;
    explicit SafeFileWriter(SaveProbe probe) : probe_(std::move(probe)) {}

    SaveOutcome Write(const std::string& target, const Content& content) const;

private:
    void Reached(SaveStep step, int fd) const {
        if (probe_.onStep) probe_.onStep(step, fd);
    }

    SaveProbe probe_;
};

}  // namespace core
