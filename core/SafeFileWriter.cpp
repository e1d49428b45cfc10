#include "SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include "OutputFile.h"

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
        struct stat st {};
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

// A new file with a name of its own in the destination's folder.
struct TempFile {
    fs::path path;
    int fd = -1;
};

std::optional<TempFile> CreateTempBeside(const fs::path& destination) {
    const fs::path folder = FolderOf(destination);
    // Named after the target, so that one left by a crash is recognised; cut
    // short so that the name stays within the file system's limit.
    std::string stem = ".";  // appended, not concatenated: GCC 12 warns falsely on "." + string
    stem += destination.filename().string().substr(0, 200);
    stem += ".tmp";
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = folder / (stem + std::to_string(random() % 1000000000));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return TempFile{path, fd};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// The replaced file keeps its owner (where we may set it) and permission bits.
bool KeepAttributes(int fd, const struct stat& old) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    return ::fchmod(fd, old.st_mode & 0777) == 0;
}

// Makes the rename itself durable; a folder that cannot be synced loses nothing.
void SyncFolder(const fs::path& destination) {
    const fs::path folder = FolderOf(destination);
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
    const auto temp = CreateTempBeside(destination->path);
    if (!temp) return SaveOutcome::OpenFailed;

    // Until it has taken the target's place, the new file goes again,
    // whatever ends this function.
    struct RemoveUnlessKept {
        const fs::path& path;
        bool kept = false;
        ~RemoveUnlessKept() {
            if (!kept) ::unlink(path.c_str());
        }
    } remover{temp->path};

    OutputFile file(temp->fd);
    bool ok = !destination->existing || KeepAttributes(temp->fd, *destination->existing);
    if (ok) {
        content(file.Stream());
        ok = file.Stream().good();
    }
    ok = file.Close() && ok;
    if (!ok || ::rename(temp->path.c_str(), destination->path.c_str()) != 0) return SaveOutcome::WriteFailed;
    remover.kept = true;
    SyncFolder(destination->path);
    return SaveOutcome::Saved;
}

}  // namespace core
