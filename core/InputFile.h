#pragma once

#include <array>
#include <istream>
#include <streambuf>
#include <string>

namespace core {

// A regular file opened for reading, seen as a stream. Anything else that a
// name can stand for (a FIFO, a socket, a device, a folder) is refused at
// once: opening and reading those can wait forever or never end.
class InputFile {
public:
    explicit InputFile(const std::string& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return buffer_.Descriptor() >= 0; }
    std::istream& Stream() { return stream_; }
    // A read failed (an I/O error): what was read ends early, not at the end.
    bool ReadFailed() const { return buffer_.ReadFailed(); }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd) : fd_(fd) {}
        int Descriptor() const { return fd_; }
        bool ReadFailed() const { return readFailed_; }

    protected:
        int_type underflow() override;

    private:
        int fd_;
        bool readFailed_ = false;
        std::array<char, 16384> data_{};
    };

    Buffer buffer_;
    std::istream stream_;
};

}  // namespace core
