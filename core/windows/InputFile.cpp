#include "core/InputFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "core/windows/WideName.h"

namespace core {

namespace {

// Only a file on disk: a pipe or a console could keep a read waiting for
// ever. A folder does not open without backup semantics.
int OpenDiskFile(const std::string& name) {
    if (name.empty()) return -1;
    const auto wide = windows::WideName(name);
    if (!wide) return -1;
    HANDLE handle = ::CreateFileW(wide->c_str(),
                                  GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr,
                                  OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) return -1;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

}  // namespace

InputFile::Buffer::int_type InputFile::Buffer::underflow() {
    if (fd_ < 0) return traits_type::eof();
    DWORD got = 0;
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
    if (!::ReadFile(handle, data_.data(), static_cast<DWORD>(data_.size()), &got, nullptr)) {
        readFailed_ = true;
        return traits_type::eof();
    }
    if (got == 0) return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + got);
    return traits_type::to_int_type(*gptr());
}

InputFile::InputFile(const std::string& name) : buffer_(OpenDiskFile(name)), stream_(&buffer_) {
    if (!IsOpen()) stream_.setstate(std::ios::badbit);
}

InputFile::~InputFile() {
    if (IsOpen()) ::_close(buffer_.Descriptor());
}

}  // namespace core
