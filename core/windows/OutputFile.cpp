/*
 * Collects a stream's output in a fixed buffer and writes it to a C runtime descriptor when the
 * buffer fills or the stream is flushed. Content counts as written only once Close() returns true,
 * since the destructor closes the descriptor without flushing.
 */
#include "core/OutputFile.h"

#include <io.h>
#include <windows.h>

#include <string>

namespace core {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

OutputFile::Buffer::Buffer(int fd) : fd_(fd) { setp(data_.data(), data_.data() + data_.size()); }

// Written as a text-mode stream writes on Windows: each line feed goes out
// as a carriage return and a line feed.
bool OutputFile::Buffer::Drain() {
    std::string text;
    // Room for the worst case, in which each character is a line feed: "a\n\n" goes from 3 bytes
    // to 5.
    text.reserve(2 * static_cast<std::size_t>(pptr() - pbase()));
    for (const char* p = pbase(); p < pptr(); ++p) {
        if (*p == '\n') text += '\r';
        text += *p;
    }
    const char* p = text.data();
    const char* const end = p + text.size();
    // WriteFile may take only part; zero bytes taken counts as failure, or this loop might never
    // end.
    while (p < end) {
        DWORD written = 0;
        if (!::WriteFile(HandleOf(fd_), p, static_cast<DWORD>(end - p), &written, nullptr) || written == 0)
            return false;
        p += written;
    }
    setp(data_.data(), data_.data() + data_.size());
    return true;
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    if (fd_ < 0 || !Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // An eof argument only drains, and must still return something other than eof, which means
    // failure.
    return traits_type::not_eof(c);
}

int OutputFile::Buffer::sync() { return fd_ >= 0 && Drain() ? 0 : -1; }

OutputFile::OutputFile(int fd) : buffer_(fd), stream_(&buffer_) {
    if (fd < 0) stream_.setstate(std::ios::badbit);
}

OutputFile::~OutputFile() {
    if (buffer_.Descriptor() >= 0) ::_close(buffer_.Descriptor());
}

bool OutputFile::Close() {
    const int fd = buffer_.Descriptor();
    if (fd < 0) return false;
    // Flushed before the check, as the last buffered bytes can fail too.
    stream_.flush();
    bool ok = stream_.good();
    // Pipes and consoles cannot be flushed to disk; that loses nothing.
    if (ok && ::GetFileType(HandleOf(fd)) == FILE_TYPE_DISK && !::FlushFileBuffers(HandleOf(fd))) ok = false;
    // Given up before closing, so that the destructor does not close the same number again.
    buffer_.Release();
    if (::_close(fd) != 0) ok = false;
    if (!ok) stream_.setstate(std::ios::badbit);
    return ok;
}

}  // namespace core
