#include "core/OutputFile.h"

#include <unistd.h>

#include <cerrno>

namespace core {

bool OutputFile::WriteAll(int fd, const char* data, std::size_t size) {
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        const ssize_t written = ::write(fd, p, static_cast<std::size_t>(end - p));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        p += written;
    }
    return true;
}

// Devices and pipes cannot be synced; that loses nothing.
bool OutputFile::SyncToDisk(int fd) { return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS; }

bool OutputFile::CloseDescriptor(int fd) { return ::close(fd) == 0; }

}  // namespace core
