/*
 * Refills the single block once the stream has used it up.
 */
#include "core/InputFileBuffer.h"

namespace core {

InputFileBuffer::int_type InputFileBuffer::underflow() {
    const std::size_t got = Read(data_.data(), data_.size());
    if (got == 0) return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + got);
    // Keeps a 0xFF byte distinct from eof.
    return traits_type::to_int_type(*gptr());
}

}  // namespace core
