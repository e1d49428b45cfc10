#include "core/SafeFileWriter.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <optional>

#include "core/OutputFile.h"
#include "core/windows/WideName.h"

namespace core {

namespace {

// A handle closed when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    void Close() {
        if (Valid()) ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }
    // Another owner closes it.
    void Forget() { handle_ = INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// Where the content must go, as the system names the file once links are
// followed, and the old file's attributes and creation time if it exists.
struct Destination {
    std::wstring path;
    std::optional<BY_HANDLE_FILE_INFORMATION> existing;
};

std::wstring FullPath(const std::wstring& name) {
    const DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    return full;
}

std::wstring FinalPath(HANDLE file) {
    const DWORD size = ::GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return {};
    std::wstring path(size, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size) return {};
    path.resize(length);
    return path;
}

// Nothing when the target may not or cannot be replaced: a folder, a device
// or pipe, a read-only file, one the user may not write or one that another
// program holds without sharing.
std::optional<Destination> Resolve(const std::wstring& target) {
    const std::wstring full = FullPath(target);
    if (full.empty() || full.back() == L'\\' || full.back() == L'/') return std::nullopt;
    Handle existing(::CreateFileW(full.c_str(),
                                  GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr,
                                  OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!existing.Valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return Destination{full, std::nullopt};
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(existing.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(existing.Get(), &info))
        return std::nullopt;
    constexpr DWORD Refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    if ((info.dwFileAttributes & Refused) != 0) return std::nullopt;
    std::wstring path = FinalPath(existing.Get());
    if (path.empty()) path = full;
    return Destination{path, info};
}

std::wstring FolderOf(const std::wstring& file) { return file.substr(0, file.find_last_of(L"\\/") + 1); }

std::wstring FileNameOf(const std::wstring& file) { return file.substr(file.find_last_of(L"\\/") + 1); }

// Temporary files of a target are named after it and after this program,
// so that the saves of the same target find those that crashed saves left,
// and never take another program's file for one. They are a small fixed set
// of names, probed by name, so that neither finding a free one nor cleaning
// up depends on how many files the folder holds.
constexpr int TempSlots = 8;

std::wstring TempName(const std::wstring& destination, int slot) {
    std::wstring name = FileNameOf(destination);
    if (name.size() > 200) name.resize(IS_HIGH_SURROGATE(name[199]) ? 199 : 200);
    return L"." + name + L".array-save-load-tmp" + std::to_wstring(slot);
}

// Removes the temporary files of a target whose save is dead: a live save
// holds its file open without sharing, which a dead one has lost with its
// process, so only a dead one's file opens here.
void RemoveDeadTemps(const std::wstring& folder, const std::wstring& destination) {
    for (int slot = 0; slot < TempSlots; ++slot) {
        Handle dead(::CreateFileW((folder + TempName(destination, slot)).c_str(),
                                  DELETE,
                                  0,
                                  nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    }
}

// The new file of a save: open without sharing from its creation until its
// content is complete, and removed again unless it took the target's place.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        if (handle_.Valid()) {
            FILE_DISPOSITION_INFO remove{TRUE};
            ::SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &remove, sizeof remove);
            Release();
        } else if (!kept_ && !path_.empty()) {
            ::DeleteFileW(path_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The C runtime's descriptor of the held handle, for the probe.
    int Descriptor() const { return fd_; }
    const std::wstring& Path() const { return path_; }
    void Keep() { kept_ = true; }

    // The first free temporary name; none when live saves hold them all.
    bool Create(const std::wstring& folder, const std::wstring& destination) {
        for (int slot = 0; slot < TempSlots; ++slot) {
            const std::wstring path = folder + TempName(destination, slot);
            HANDLE handle = ::CreateFileW(path.c_str(),
                                          GENERIC_READ | GENERIC_WRITE | DELETE,
                                          0,
                                          nullptr,
                                          CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN,
                                          nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                // Taken, or being removed by another save's clean-up.
                const DWORD error = ::GetLastError();
                if (error == ERROR_FILE_EXISTS || error == ERROR_ACCESS_DENIED) continue;
                return false;
            }
            handle_.Reset(handle);
            path_ = path;
            fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
            return true;
        }
        return false;
    }

    // A second descriptor of the same open file, for the stream to close.
    int Duplicate() const {
        HANDLE copy = INVALID_HANDLE_VALUE;
        if (!::DuplicateHandle(
                ::GetCurrentProcess(), handle_.Get(), ::GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return -1;
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_BINARY);
        if (fd < 0) ::CloseHandle(copy);
        return fd;
    }

    // The replaced file keeps its attributes and creation time; a new one
    // gets those of any new file.
    bool GiveFinalAttributes(const std::optional<BY_HANDLE_FILE_INFORMATION>& old) const {
        FILE_BASIC_INFO basic{};
        if (old) {
            constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            basic.FileAttributes = old->dwFileAttributes & Kept;
            basic.CreationTime.LowPart = old->ftCreationTime.dwLowDateTime;
            basic.CreationTime.HighPart = static_cast<LONG>(old->ftCreationTime.dwHighDateTime);
        }
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        return ::SetFileInformationByHandle(handle_.Get(), FileBasicInfo, &basic, sizeof basic) != 0;
    }

    // Lets go of the file, which then keeps its name.
    void Release() {
        if (fd_ >= 0) {
            ::_close(fd_);  // closes the handle too
            fd_ = -1;
            handle_.Forget();
        }
        handle_.Close();
    }

private:
    Handle handle_;
    int fd_ = -1;
    std::wstring path_;
    bool kept_ = false;
};

}  // namespace

SaveOutcome SafeFileWriter::Write(const std::string& target, const Content& content) const {
    if (target.empty()) return SaveOutcome::OpenFailed;
    const auto wide = windows::WideName(target);
    if (!wide) return SaveOutcome::OpenFailed;
    const auto destination = Resolve(*wide);
    if (!destination) return SaveOutcome::OpenFailed;
    const std::wstring folder = FolderOf(destination->path);

    RemoveDeadTemps(folder, destination->path);
    TempFile temp;
    // With every name held by a live save, the save is refused before it
    // writes anything: rewriting the file in place instead could leave it
    // half written, and the old file must stay whole.
    if (!temp.Create(folder, destination->path)) return SaveOutcome::OpenFailed;
    Reached(SaveStep::TempCreated, temp.Descriptor());

    // Written through a second handle of the same open file, so that the
    // file stays unshared when the stream closes its own.
    OutputFile file(temp.Duplicate());
    content(file.Stream());
    bool ok = file.Stream().good();
    if (!file.Close() || !ok) return SaveOutcome::WriteFailed;
    Reached(SaveStep::ContentWritten, temp.Descriptor());

    if (!temp.GiveFinalAttributes(destination->existing)) return SaveOutcome::WriteFailed;
    Reached(SaveStep::TempNamed, temp.Descriptor());

    temp.Release();
    if (!::MoveFileExW(
            temp.Path().c_str(), destination->path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return SaveOutcome::WriteFailed;
    temp.Keep();
    Reached(SaveStep::Replaced, -1);
    return SaveOutcome::Saved;
}

}  // namespace core
