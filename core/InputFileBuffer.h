#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>

namespace core {

// Reads a file a block at a time through the system's read call, which each
// system's Read() makes. A failed read throws, which the stream reading it
// turns into its bad state.
class InputFileBuffer : public std::streambuf {
public:
    InputFileBuffer() = default;
    InputFileBuffer(const InputFileBuffer&) = delete;
    InputFileBuffer& operator=(const InputFileBuffer&) = delete;

protected:
    // Reads up to size bytes into data and says how many; 0 at the end.
    virtual std::size_t Read(char* data, std::size_t size) = 0;
    int_type underflow() final;

private:
    std::array<char, 16384> data_{};
};

// The stream that reads through such a buffer and owns it.
class InputFileStream : public std::istream {
public:
    explicit InputFileStream(std::unique_ptr<InputFileBuffer> buffer)
        : std::istream(buffer.get()), buffer_(std::move(buffer)) {}

private:
    std::unique_ptr<InputFileBuffer> buffer_;
};

}  // namespace core
