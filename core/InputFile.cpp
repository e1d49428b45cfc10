/*
 * Turns a file name into an input stream over a POSIX descriptor. The name is opened and vetted
 * first, then the descriptor passes to a buffer whose read calls feed the stream. The stream owns
 * that buffer, so destroying the stream closes the file.
 */
#include "core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/InputFileBuffer.h"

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
    // The type is checked on the open descriptor, not the name, so the file checked is the one
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class FileBuffer : public InputFileBuffer {
public:
    explicit FileBuffer(int fd) : fd_(fd) {}
    ~FileBuffer() override { ::close(fd_); }

protected:
    std::size_t Read(char* data, std::size_t size) override {
        ssize_t n;
        do {
            n = ::read(fd_, data, size);
        } while (n < 0 && errno == EINTR);
        // Thrown, since returning 0 would pass for the end of the file.
        if (n < 0) throw std::system_error(errno, std::generic_category(), "read");
        return static_cast<std::size_t>(n);
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<std::istream> OpenInputFile(const std::string& name) {
    const int fd = OpenRegularFile(name);
    if (fd < 0) return nullptr;
    return std::make_unique<InputFileStream>(std::make_unique<FileBuffer>(fd));
}

}  // namespace core
