#include "core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace core {

namespace {

// Opens without waiting (a FIFO with no writer would block in open), then
// keeps only a regular file, with blocking reads again.
int OpenRegularFile(const std::string& name) {
    if (name.empty()) return -1;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st = {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

InputFile::Buffer::int_type InputFile::Buffer::underflow() {
    if (fd_ < 0) return traits_type::eof();
    ssize_t n;
    do {
        n = ::read(fd_, data_.data(), data_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) readFailed_ = true;
    if (n <= 0) return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + n);
    return traits_type::to_int_type(*gptr());
}

InputFile::InputFile(const std::string& name) : buffer_(OpenRegularFile(name)), stream_(&buffer_) {
    if (!IsOpen()) stream_.setstate(std::ios::badbit);
}

InputFile::~InputFile() {
    if (IsOpen()) ::close(buffer_.Descriptor());
}

}  // namespace core
