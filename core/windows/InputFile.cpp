/*
 * Opens a named disk file for reading and hands it out as a standard input stream. OpenDiskFile
 * turns the name into a checked handle, FileBuffer takes that handle over and feeds its bytes to
 * the stream, and a failed open comes back as a null pointer, while a failed read throws.
 */
#include "core/InputFile.h"

#include <windows.h>

#include <system_error>

#include "core/InputFileBuffer.h"
#include "core/windows/WideName.h"

namespace core {

namespace {

// Only a file on disk: a pipe or a console could keep a read waiting for
// ever. A folder does not open without backup semantics.
HANDLE OpenDiskFile(const std::string& name) {
    if (name.empty()) return INVALID_HANDLE_VALUE;
    const auto wide = windows::WideName(name);
    if (!wide) return INVALID_HANDLE_VALUE;
    // Sharing all three kinds of access lets other programs write, rename or delete the file while
    // it is being read.
    HANDLE handle = ::CreateFileW(wide->c_str(),
                                  GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr,
                                  OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    // The type can only be asked of an open handle, so a refused one must be closed here.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// Owns the handle and closes it unchecked, so it must be given a valid one.
class FileBuffer : public InputFileBuffer {
public:
    explicit FileBuffer(HANDLE handle) : handle_(handle) {}
    ~FileBuffer() override { ::CloseHandle(handle_); }

protected:
    std::size_t Read(char* data, std::size_t size) override {
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with got at 0, so the end is a return of 0, not
        // an exception.
        if (!::ReadFile(handle_, data, static_cast<DWORD>(size), &got, nullptr))
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "ReadFile");
        return got;
    }

private:
    HANDLE handle_;
};

}  // namespace

std::unique_ptr<std::istream> OpenInputFile(const std::string& name) {
    HANDLE handle = OpenDiskFile(name);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<InputFileStream>(std::make_unique<FileBuffer>(handle));
}

}  // namespace core
