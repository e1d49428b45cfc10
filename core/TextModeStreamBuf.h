#pragma once

#include <array>
#include <istream>
#include <streambuf>

namespace core {

// Reads another stream as a text-mode file is read: every carriage return
// is dropped and a byte 0x1A ends the file. Reads the source in small
// chunks, so any file is read in bounded memory, and only through the
// source stream, so that a read error shows as its bad state.
class TextModeStreamBuf : public std::streambuf {
public:
    explicit TextModeStreamBuf(std::istream& source);

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t ChunkSize = 4096;

    std::istream& source_;
    std::array<char, ChunkSize> buffer_{};
    bool ended_ = false;  // 0x1A or the source's end was reached
};

}  // namespace core
