/*
 * Collects stream output in one block and hands it to the descriptor when the block is full, on a
 * flush and in Close(). A descriptor of -1 marks the buffer as closed, after which nothing more is
 * drained.
 */
#include "core/OutputFile.h"

namespace core {

OutputFile::Buffer::Buffer(int fd) : fd_(fd) { setp(data_.data(), data_.data() + data_.size()); }

bool OutputFile::Buffer::Drain() {
    if (!WriteAll(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()))) return false;
    setp(data_.data(), data_.data() + data_.size());
    return true;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    if (fd_ < 0 || !Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputFile::Buffer::sync() { return fd_ >= 0 && Drain() ? 0 : -1; }

OutputFile::OutputFile(int fd) : buffer_(fd), stream_(&buffer_) {
    if (fd < 0) stream_.setstate(std::ios::badbit);
}

OutputFile::~OutputFile() {
    if (buffer_.Descriptor() >= 0) CloseDescriptor(buffer_.Descriptor());
}

bool OutputFile::Close() {
    const int fd = buffer_.Descriptor();
    if (fd < 0) return false;
    stream_.flush();
    bool ok = stream_.good();
    // Synced only after a good flush, but the descriptor is closed either way.
    if (ok && !SyncToDisk(fd)) ok = false;
    // Released first, so that the destructor cannot close the same number again.
    buffer_.Release();
    if (!CloseDescriptor(fd)) ok = false;
    if (!ok) stream_.setstate(std::ios::badbit);
    return ok;
}

}  // namespace core
