#include "core/InputFile.h"

#include <windows.h>

#include <array>
#include <streambuf>
#include <system_error>

#include "core/windows/WideName.h"

namespace core {

namespace {

// Only a file on disk: a pipe or a console could keep a read waiting for
// ever. A folder does not open without backup semantics.
HANDLE OpenDiskFile(const std::string& name) {
    if (name.empty()) return INVALID_HANDLE_VALUE;
    const auto wide = windows::WideName(name);
    if (!wide) return INVALID_HANDLE_VALUE;
    HANDLE handle = ::CreateFileW(wide->c_str(),
                                  GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr,
                                  OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// A failed read throws, which the stream reading it turns into its bad state.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(HANDLE handle) : handle_(handle) {}
    ~FileBuffer() override { ::CloseHandle(handle_); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

protected:
    int_type underflow() override {
        DWORD got = 0;
        if (!::ReadFile(handle_, data_.data(), static_cast<DWORD>(data_.size()), &got, nullptr))
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "ReadFile");
        if (got == 0) return traits_type::eof();
        setg(data_.data(), data_.data(), data_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE handle_;
    std::array<char, 16384> data_{};
};

class InputFile : public std::istream {
public:
    explicit InputFile(HANDLE handle) : std::istream(nullptr), buffer_(handle) { rdbuf(&buffer_); }

private:
    FileBuffer buffer_;
};

}  // namespace

std::unique_ptr<std::istream> OpenInputFile(const std::string& name) {
    HANDLE handle = OpenDiskFile(name);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<InputFile>(handle);
}

}  // namespace core
