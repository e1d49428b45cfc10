#include "core/SafeFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "core/OutputFile.h"

namespace core {

namespace fs = std::filesystem;

namespace {

// Where the content must go: the target itself, or the file at the end of
// its chain of symbolic links. Nothing when the chain cannot be followed.
struct Destination {
    fs::path path;
    std::optional<struct stat> existing;  // the file there now, if any
};

std::optional<Destination> Resolve(const std::string& target) {
    constexpr int MaxLinks = 40;
    fs::path path(target);
    for (int links = 0; links <= MaxLinks; ++links) {
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return std::nullopt;
            return Destination{path, std::nullopt};
        }
        if (!S_ISLNK(st.st_mode)) return Destination{path, st};
        std::error_code ec;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::nullopt;  // a loop of links
}

bool MayReplace(const Destination& destination) {
    if (destination.path.filename().empty()) return false;  // names a folder
    if (!destination.existing) return true;
    const struct stat& st = *destination.existing;
    if (!S_ISREG(st.st_mode)) return false;
    // access() lets root write anything; a file without any write bit is
    // meant to stay as it is, so it is refused for root as well.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::access(destination.path.c_str(), W_OK) == 0;
}

// The folder that holds a file; a bare name is in the working folder.
fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// At most `limit` bytes of a UTF-8 name, never ending inside a character.
std::string CutAtCharacter(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t cut = limit;
    auto continues = [&](std::size_t i) { return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80; };
    for (int back = 0; back < 3 && cut > 0 && continues(cut); ++back) --cut;
    return name.substr(0, cut);
}

// Temporary files of a target are named after it and after this program,
// so that the saves of the same target find those that crashed saves left,
// and never take another program's file for one; cut short so that the
// name stays within the file system's limit.
std::string TempStem(const fs::path& destination) {
    std::string stem = ".";  // appended, not concatenated: GCC 12 warns falsely on "." + string
    stem += CutAtCharacter(destination.filename().string(), 200);
    stem += ".array-save-load-tmp";
    return stem;
}

bool IsTempName(const std::string& name, const std::string& stem) {
    if (name.size() <= stem.size() || name.size() > stem.size() + 20 || name.compare(0, stem.size(), stem) != 0)
        return false;
    return name.find_first_not_of("0123456789", stem.size()) == std::string::npos;
}

std::string RandomSuffix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return std::to_string(random() % 1000000000);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the file open as `fd`.
bool StillNamed(int fd, const fs::path& path) {
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named);
}

// Removes the temporary files of a target whose save is dead: a live save
// holds its lock, which a dead one has lost with its process.
void RemoveDeadTemps(const fs::path& folder, const std::string& stem) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTempName(name, stem)) continue;
        const fs::path path = folder / name;
        constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.c_str(), O_RDONLY | Flags);
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | Flags);  // given a write-only mode
        if (fd < 0) continue;
        struct stat st = {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// The new file of a save: locked from before it has a name until it has
// taken the target's place, and removed again unless it did.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
        if (fd_ >= 0) ::close(fd_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Descriptor() const { return fd_; }
    const fs::path& Path() const { return path_; }
    void Keep() { kept_ = true; }

    bool Create(const fs::path& folder, const std::string& stem, bool namedOnly) {
        if (!namedOnly) {
            fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                // Without /proc it could never get a name.
                if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::access(ProcPath().c_str(), F_OK) == 0) return true;
                ::close(fd_);
                fd_ = -1;
            } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return false;
            }
        }
        return CreateNamed(folder, stem);
    }

    // An unnamed file gets a temporary name, from which it can replace the target.
    bool Name(const fs::path& folder, const std::string& stem) {
        if (!path_.empty()) return true;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path path = folder / (stem + RandomSuffix());
            if (::linkat(AT_FDCWD, ProcPath().c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                path_ = path;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

private:
    std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

    // Where unnamed files are not supported. The name exists a moment before
    // the lock; a save cleaning up may take it in that moment, which shows
    // as the name no longer being ours.
    bool CreateNamed(const fs::path& folder, const std::string& stem) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path path = folder / (stem + RandomSuffix());
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                return false;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
                fd_ = fd;
                path_ = path;
                return true;
            }
            ::close(fd);  // the cleaning save that holds it removes it
        }
        return false;
    }

    int fd_ = -1;
    fs::path path_;
    bool kept_ = false;
};

// The process's umask, read without changing it where the system tells it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The replaced file keeps its owner and group (where we may set them) and
// permission bits; a new file gets the mode it would have got from creating
// it. Where the old group cannot be kept, its bits are not given to ours.
bool GiveFinalAttributes(int fd, const std::optional<struct stat>& old) {
    if (!old) return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    mode_t mode = old->st_mode & 0777;
    if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
        // Another user's file written through its group: the group alone may still be ours to set.
        if (::fchown(fd, old->st_uid, old->st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0)
            mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    return ::fchmod(fd, mode) == 0;
}

// Makes the rename itself durable; a folder that cannot be synced loses nothing.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SaveOutcome SafeFileWriter::Write(const std::string& target, const Content& content) const {
    if (target.empty()) return SaveOutcome::OpenFailed;
    const auto destination = Resolve(target);
    if (!destination || !MayReplace(*destination)) return SaveOutcome::OpenFailed;
    const fs::path folder = FolderOf(destination->path);
    const std::string stem = TempStem(destination->path);

    RemoveDeadTemps(folder, stem);
    TempFile temp;
    if (!temp.Create(folder, stem, probe_.namedTempOnly)) return SaveOutcome::OpenFailed;
    Reached(SaveStep::TempCreated, temp.Descriptor());

    // Written through a second descriptor of the same open file, so that the
    // lock stays when the stream closes its own.
    OutputFile file(::fcntl(temp.Descriptor(), F_DUPFD_CLOEXEC, 0));
    content(file.Stream());
    bool ok = file.Stream().good();
    if (!file.Close() || !ok) return SaveOutcome::WriteFailed;
    Reached(SaveStep::ContentWritten, temp.Descriptor());

    if (!GiveFinalAttributes(temp.Descriptor(), destination->existing) || !temp.Name(folder, stem))
        return SaveOutcome::WriteFailed;
    Reached(SaveStep::TempNamed, temp.Descriptor());

    if (::rename(temp.Path().c_str(), destination->path.c_str()) != 0) return SaveOutcome::WriteFailed;
    temp.Keep();
    Reached(SaveStep::Replaced, temp.Descriptor());
    SyncFolder(folder);
    return SaveOutcome::Saved;
}

}  // namespace core
