#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace core {

enum class SaveOutcome {
    Saved,
    OpenFailed,   // the target may not or cannot be written: nothing was touched
    WriteFailed,  // writing the new content failed: the target is as it was
};

// Replaces a file's content so that a failure never destroys what it held:
// the new content goes to a fresh file beside the target, which takes the
// target's place only once it is completely written, flushed, synced and
// closed. A symbolic link keeps pointing where it did; the file it points to
// gets the new content and keeps its permission bits. A target that is
// read-only (also one with no write bit at all, which root could still
// write) or not a regular file is refused.
class SafeFileWriter {
public:
    // Writes the content to the stream it is given; setting the stream's
    // failbit or badbit makes the save fail.
    using Content = std::function<void(std::ostream&)>;

    SaveOutcome Write(const std::string& target, const Content& content) const;
};

}  // namespace core
