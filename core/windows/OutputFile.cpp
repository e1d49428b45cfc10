#include "core/OutputFile.h"

#include <io.h>
#include <windows.h>

#include <string>

namespace core {

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

// Written as a text-mode stream writes on Windows: each line feed goes out
// as a carriage return and a line feed.
bool OutputFile::WriteAll(int fd, const char* data, std::size_t size) {
    std::string text;
    text.reserve(2 * size);
    for (const char* p = data; p < data + size; ++p) {
        if (*p == '\n') text += '\r';
        text += *p;
    }
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        DWORD written = 0;
        if (!::WriteFile(HandleOf(fd), p, static_cast<DWORD>(end - p), &written, nullptr) || written == 0) return false;
        p += written;
    }
    return true;
}

// Pipes and consoles cannot be flushed to disk; that loses nothing.
bool OutputFile::SyncToDisk(int fd) {
    return ::GetFileType(HandleOf(fd)) != FILE_TYPE_DISK || ::FlushFileBuffers(HandleOf(fd));
}

bool OutputFile::CloseDescriptor(int fd) { return ::_close(fd) == 0; }

}  // namespace core
