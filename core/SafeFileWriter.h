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
    // The new content is in place, but the folder could not be synced: a
    // crash of the system may yet bring the old content back.
    SavedNotDurable,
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
// closed, and carries the old file's owner, group, permission bits and
// extended attributes (its ACL among them). A new file gets the mode and ACL
// that creating it would give. A symbolic link keeps pointing where it did;
// the file it points to gets the new content. In a folder that is sticky and
// writable by everyone, a link is followed only when it belongs to the saver
// or to the folder's owner. A target that is read-only (also one with no
// write bit at all, which root could still write) or not a regular file is
// refused.
//
// The folder is opened once and every step is taken relative to it, so that
// a path changed during the save cannot redirect it. Where a fresh file
// would still lose something (a file with more than one link, an owner or
// group we may not give it, an attribute we may not set, a folder we may not
// create in), the file is rewritten in place instead: same file, new bytes
// from the start, cut to their length and synced; that keeps what the file
// carries, but a crash in the middle can leave it half written.
//
// The new file has no name while it is written, where the file system allows
// that, and is readable by its owner alone until it is complete. Each save
// holds a lock on its new file; a save removes the temporary files of its
// target, of its own user, that no live save holds, so a crash leaves
// nothing behind for long. They have a few fixed names, so that neither
// depends on how many files the folder holds.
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
