#pragma once

#include <array>
#include <streambuf>

namespace core {

// Reads another stream buffer as a text-mode file is read: every carriage
// return is dropped and a byte 0x1A ends the file. Reads the source in
// small chunks, so any file is read in bounded memory.
class TextModeStreamBuf : public std::streambuf {
public:
    explicit TextModeStreamBuf(std::streambuf& source);

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t ChunkSize = 4096;

    std::streambuf& source_;
    std::array<char, ChunkSize> buffer_{};
    bool ended_ = false;  // 0x1A or the source's end was reached
};

}  // namespace core
