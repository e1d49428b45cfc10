#include "core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <streambuf>
#include <system_error>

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

// A failed read throws, which the stream reading it turns into its bad state.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd) : fd_(fd) {}
    ~FileBuffer() override { ::close(fd_); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

protected:
    int_type underflow() override {
        ssize_t n;
        do {
            n = ::read(fd_, data_.data(), data_.size());
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
        if (n == 0) return traits_type::eof();
        setg(data_.data(), data_.data(), data_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd_;
    std::array<char, 16384> data_{};
};

class InputFile : public std::istream {
public:
    explicit InputFile(int fd) : std::istream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

private:
    FileBuffer buffer_;
};

}  // namespace

std::unique_ptr<std::istream> OpenInputFile(const std::string& name) {
    const int fd = OpenRegularFile(name);
    if (fd < 0) return nullptr;
    return std::make_unique<InputFile>(fd);
}

}  // namespace core
