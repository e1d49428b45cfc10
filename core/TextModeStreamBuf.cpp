#include "core/TextModeStreamBuf.h"

namespace core {

TextModeStreamBuf::TextModeStreamBuf(std::istream& source) : source_(source) {
    setg(buffer_.data(), buffer_.data(), buffer_.data());
}

TextModeStreamBuf::int_type TextModeStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    char* const begin = buffer_.data();
    char* end = begin;
    // A chunk of nothing but carriage returns yields nothing: read on.
    while (end == begin && !ended_) {
        // What the source holds at hand, and no more: a read that fails after
        // some bytes must not take those with it.
        const std::streamsize got = source_.peek() == std::istream::traits_type::eof()
                                        ? 0
                                        : source_.readsome(begin, static_cast<std::streamsize>(buffer_.size()));
        if (got <= 0) {
            ended_ = true;
            break;
        }
        for (const char* p = begin; p < begin + got; ++p) {
            if (*p == '\x1A') {
                ended_ = true;
                break;
            }
            if (*p != '\r') *end++ = *p;
        }
    }
    setg(begin, begin, end);
    if (begin == end) return traits_type::eof();
    return traits_type::to_int_type(*begin);
}

}  // namespace core
