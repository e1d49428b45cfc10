#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <streambuf>

namespace core {

// A file descriptor opened for writing, seen as a stream. Every failure of
// writing, flushing, syncing to disk or closing is reported by Close(), so a
// full disk or an I/O error is never taken for success.
class OutputFile {
public:
    explicit OutputFile(int fd);  // takes ownership of fd
    ~OutputFile();                // closes without reporting, if Close() was not called
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& Stream() { return stream_; }

    // Flushes, syncs to disk and closes; true when every byte reached the file.
    bool Close();

private:
    // The system's calls, one implementation per system; the buffer and the
    // order of closing are the same everywhere.
    static bool WriteAll(int fd, const char* data, std::size_t size);
    static bool SyncToDisk(int fd);
    static bool CloseDescriptor(int fd);

    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd);
        int Descriptor() const { return fd_; }
        void Release() { fd_ = -1; }

    protected:
        int_type overflow(int_type c) override;
        int sync() override;

    private:
        bool Drain();

        int fd_;
        std::array<char, 4096> data_{};
    };

    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace core
