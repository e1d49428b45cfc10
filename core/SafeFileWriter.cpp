#include "core/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/OutputFile.h"

namespace core {

namespace {

// An open descriptor, closed with its owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset() {
        if (Valid()) Close();
    }
    // Closes it now; false when that fails, as a late write-back error shows.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_ = -1;
};

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// ---- finding the file: the folder is opened once, and every later step is
// relative to it, so that no change of the path can redirect the save ----

// Where the content must go: a name in an open folder, and the file it names
// now, if any.
struct Destination {
    Descriptor folder;
    std::string name;
    std::optional<struct stat> existing;
};

Descriptor OpenFolder(int at, const char* name) {
    return Descriptor(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The rule of fs.protected_symlinks, kept here because a machine may not
// enforce it: in a folder that is sticky and writable by everyone, a link is
// followed only when it belongs to the saving user or to the folder's owner.
bool MayFollow(int folder, const struct stat& link) {
    struct stat st = {};
    if (::fstat(folder, &st) != 0) return false;
    const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

std::optional<std::string> ReadLink(int folder, const std::string& name) {
    std::vector<char> text(256);
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name.c_str(), text.data(), text.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < text.size())
            return std::string(text.data(), static_cast<std::size_t>(length));
        text.resize(text.size() * 2);
    }
}

// Puts the pieces of `path` in front of those still to walk.
void PushFront(std::deque<std::string>& pieces, const std::string& path) {
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        split.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    pieces.insert(pieces.begin(), split.begin(), split.end());
}

// Walks the path a piece at a time, following each link only where the rule
// above allows it. Nothing when the path cannot be followed, or names a folder.
std::optional<Destination> Resolve(const std::string& target) {
    constexpr int MaxLinks = 40;
    if (target.empty() || target.back() == '/') return std::nullopt;
    Descriptor folder = OpenFolder(AT_FDCWD, target.front() == '/' ? "/" : ".");
    std::deque<std::string> pieces;
    PushFront(pieces, target);
    int links = 0;
    while (folder.Valid() && !pieces.empty()) {
        const std::string piece = pieces.front();
        pieces.pop_front();
        const bool last = pieces.empty();
        if (piece.empty() || piece == ".") {
            if (last) return std::nullopt;  // names a folder
            continue;
        }
        struct stat st = {};
        if (::fstatat(folder.Get(), piece.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (last && errno == ENOENT) return Destination{std::move(folder), piece, std::nullopt};
            return std::nullopt;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > MaxLinks || !MayFollow(folder.Get(), st)) return std::nullopt;
            const auto text = ReadLink(folder.Get(), piece);
            if (!text || text->empty()) return std::nullopt;
            if (text->front() == '/') folder = OpenFolder(AT_FDCWD, "/");
            PushFront(pieces, *text);
            continue;
        }
        if (last) return Destination{std::move(folder), piece, st};
        if (!S_ISDIR(st.st_mode)) return std::nullopt;
        folder = OpenFolder(folder.Get(), piece.c_str());
    }
    return std::nullopt;
}

bool MayReplace(const Destination& destination) {
    if (destination.name == "..") return false;
    if (!destination.existing) return true;
    const struct stat& st = *destination.existing;
    if (!S_ISREG(st.st_mode)) return false;
    // access() lets root write anything; a file without any write bit is
    // meant to stay as it is, so it is refused for root as well.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::faccessat(destination.folder.Get(), destination.name.c_str(), W_OK, 0) == 0;
}

// The folder opened for reading, to sync it; without read permission, an
// invalid descriptor.
Descriptor ReadableFolder(const Destination& destination) {
    return Descriptor(::openat(destination.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// ---- temporary files: a small fixed set of names beside the target, so
// that neither finding a free one nor cleaning up depends on the folder's
// size ----

constexpr int TempSlots = 8;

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
std::string TempName(const std::string& target, int slot) {
    std::string name = ".";  // appended, not concatenated: GCC 12 warns falsely on "." + string
    name += CutAtCharacter(target, 200);
    name += ".array-save-load-tmp";
    name += std::to_string(slot);
    return name;
}

// Whether `name` in `folder` still names the file open as `fd`.
bool StillNamed(int fd, int folder, const std::string& name) {
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(held, named);
}

// Removes the temporary files of a target whose save is dead: our own user's,
// that no live save holds locked (a dead one lost its lock with its process).
void RemoveDeadTemps(int folder, const std::string& target) {
    for (int slot = 0; slot < TempSlots; ++slot) {
        const std::string name = TempName(target, slot);
        constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        Descriptor fd(::openat(folder, name.c_str(), O_RDONLY | Flags));
        if (!fd.Valid() && errno == EACCES) fd = Descriptor(::openat(folder, name.c_str(), O_WRONLY | Flags));
        if (!fd.Valid()) continue;
        struct stat st = {};
        if (::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(fd.Get(), folder, name))
            ::unlinkat(folder, name.c_str(), 0);
    }
}

// The new file of a save: locked from before it has a name until it has
// taken the target's place, and removed again unless it did.
class TempFile {
public:
    TempFile(int folder, std::string target) : folder_(folder), target_(std::move(target)) {}
    ~TempFile() {
        if (!kept_ && !name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return fd_.Get(); }
    const std::string& Name() const { return name_; }
    void Keep() { kept_ = true; }

    bool Create(bool namedOnly) {
        if (!namedOnly) {
            fd_ = Descriptor(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (fd_.Valid()) {
                // Without /proc it could never get a name.
                if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0 && ::access(ProcPath(fd_.Get()).c_str(), F_OK) == 0)
                    return true;
                fd_.Reset();
            } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return false;
            }
        }
        return CreateNamed();
    }

    // An unnamed file gets a temporary name, from which it can replace the target.
    bool GiveName() {
        if (!name_.empty()) return true;
        for (int slot = 0; slot < TempSlots; ++slot) {
            const std::string name = TempName(target_, slot);
            if (::linkat(AT_FDCWD, ProcPath(fd_.Get()).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // A new target's place taken directly, where no temporary name is free:
    // an unnamed file gets the target's name, and never over another file.
    bool LinkAs(const std::string& name) {
        if (!name_.empty()) return false;
        if (::linkat(AT_FDCWD, ProcPath(fd_.Get()).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return false;
        kept_ = true;
        return true;
    }

private:
    // Where unnamed files are not supported. The name exists a moment before
    // the lock; a save cleaning up may take it in that moment, which shows
    // as the name no longer being ours.
    bool CreateNamed() {
        for (int slot = 0; slot < TempSlots; ++slot) {
            const std::string name = TempName(target_, slot);
            Descriptor fd(::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!fd.Valid()) {
                if (errno == EEXIST) continue;
                return false;
            }
            if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(fd.Get(), folder_, name)) {
                fd_ = std::move(fd);
                name_ = name;
                return true;
            }
            // the cleaning save that holds it removes it
        }
        return false;
    }

    int folder_;
    std::string target_;
    Descriptor fd_;
    std::string name_;
    bool kept_ = false;
};

// ---- what the new file carries ----

// The process's umask, read without changing it where the system tells it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::optional<std::vector<char>> ReadAttribute(const std::string& path, const char* name) {
    for (;;) {
        const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return std::nullopt;
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t read = ::getxattr(path.c_str(), name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<std::size_t>(read));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;  // grew in between: asked again
    }
}

// An access ACL as the kernel gives it to a new file from its folder's
// default ACL and the mode asked for (0666): each class keeps at most what
// the mode allows, and the umask does not apply. Returns the file's mode,
// and whether the ACL says more than the mode can.
struct InheritedAcl {
    mode_t mode = 0;
    bool extended = false;
};

std::optional<InheritedAcl> MaskDefaultAcl(std::vector<char>& acl, mode_t mode) {
    // A version word, then entries of a 16-bit tag, 16-bit permissions and a 32-bit id.
    constexpr std::size_t Header = 4, Entry = 8;
    constexpr std::uint16_t UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20;
    if (acl.size() < Header || (acl.size() - Header) % Entry != 0) return std::nullopt;
    auto field = [&](std::size_t at) {
        std::uint16_t value;
        std::memcpy(&value, acl.data() + at, sizeof value);
        return value;
    };
    // Keeps of an entry's permissions those that `allowed` (rwx) leaves.
    auto limit = [&](std::size_t at, mode_t allowed) {
        const auto perm = static_cast<std::uint16_t>(field(at + 2) & allowed);
        std::memcpy(acl.data() + at + 2, &perm, sizeof perm);
        return static_cast<mode_t>(perm);
    };
    InheritedAcl result;
    std::optional<std::size_t> groupObj, mask;
    for (std::size_t at = Header; at < acl.size(); at += Entry) {
        switch (field(at)) {
        case UserObj:
            mode = (mode & ~static_cast<mode_t>(S_IRWXU)) | (limit(at, (mode >> 6) & 7) << 6);
            break;
        case User:
        case Group:
            result.extended = true;
            break;
        case GroupObj:
            groupObj = at;
            break;
        case Mask:
            mask = at;
            result.extended = true;
            break;
        case Other:
            mode = (mode & ~static_cast<mode_t>(S_IRWXO)) | limit(at, mode & 7);
            break;
        default:
            return std::nullopt;
        }
    }
    const std::optional<std::size_t> group = mask ? mask : groupObj;
    if (!group) return std::nullopt;
    mode = (mode & ~static_cast<mode_t>(S_IRWXG)) | (limit(*group, (mode >> 3) & 7) << 3);
    result.mode = mode & 0777;
    return result;
}

// A new file gets the mode, and the ACL, that creating it would have given:
// from the folder's default ACL where it has one, else 0666 less the umask.
bool GiveNewFileAttributes(int fd, const Destination& destination) {
    auto acl = ReadAttribute(ProcPath(destination.folder.Get()), "system.posix_acl_default");
    if (!acl) return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    const auto inherited = MaskDefaultAcl(*acl, 0666);
    if (!inherited) return false;
    if (::fchmod(fd, inherited->mode) != 0) return false;
    return !inherited->extended || ::fsetxattr(fd, "system.posix_acl_access", acl->data(), acl->size(), 0) == 0;
}

// The names of the file's extended attributes; nothing when they cannot be listed.
std::optional<std::vector<std::string>> AttributeNames(const std::string& path) {
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                                    : std::nullopt;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t read = ::listxattr(path.c_str(), list.data(), list.size());
        if (read < 0 && errno == ERANGE) continue;
        if (read < 0) return std::nullopt;
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(read);) {
            names.emplace_back(list.data() + at);
            at += names.back().size() + 1;
        }
        return names;
    }
}

enum class Carried {
    All,     // the new file carries everything the old one did
    NotAll,  // it would lose something: the old file is rewritten in place instead
    Failed,  // the new file's attributes could not be set
};

// Copies the old file's extended attributes, the ACL among them, to the new
// one. Another save of the same user may have replaced the old file since it
// was checked; its successor carries the same.
Carried CopyAttributes(int fd, const Destination& destination) {
    const Descriptor old(::openat(destination.folder.Get(), destination.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st = {};
    if (!old.Valid() || ::fstat(old.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != destination.existing->st_uid)
        return Carried::Failed;
    const std::string path = ProcPath(old.Get());
    const auto names = AttributeNames(path);
    if (!names) return Carried::NotAll;
    for (const std::string& name : *names) {
        const auto value = ReadAttribute(path, name.c_str());
        if (!value) return Carried::NotAll;
        if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return Carried::NotAll;
    }
    return Carried::All;
}

// The replaced file's owner and group, before any content goes in: where we
// may not set them, the new file cannot take the old one's place.
bool KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid()) return true;
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// The replaced file's permission bits and extended attributes.
Carried GiveOldAttributes(int fd, const Destination& destination) {
    if (::fchmod(fd, destination.existing->st_mode & 0777) != 0) return Carried::Failed;
    return CopyAttributes(fd, destination);
}

// ---- the in-place rewrite, where a new file would lose what the old one
// carries: the same file, its new bytes from the start, cut to their length ----

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Whether the process may write a file of `size` bytes: past its file-size
// limit a write fails half way.
bool WithinFileSizeLimit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || size <= limit.rlim_cur;
}

SaveOutcome RewriteInPlace(const Destination& destination, const SafeFileWriter::Content& content) {
    Descriptor fd(::openat(
        destination.folder.Get(), destination.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat st = {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !SameFile(st, *destination.existing))
        return SaveOutcome::OpenFailed;
    // The whole content first: a failing stream changes nothing.
    std::ostringstream buffer;
    content(buffer);
    if (!buffer.good()) return SaveOutcome::WriteFailed;
    const std::string bytes = std::move(buffer).str();
    // The file-size limit would stop the write half way: checked before the first byte.
    if (!WithinFileSizeLimit(bytes.size())) return SaveOutcome::WriteFailed;
    if (!WriteAll(fd.Get(), bytes) || ::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0 ||
        ::fsync(fd.Get()) != 0 || !fd.Close())
        return SaveOutcome::WriteFailed;
    return SaveOutcome::Saved;
}

// Makes the rename itself durable. A folder we may not read cannot be
// synced, and devices that cannot sync a folder say so; neither loses anything.
bool SyncFolder(const Descriptor& folder) {
    if (!folder.Valid()) return true;
    return ::fsync(folder.Get()) == 0 || errno == EINVAL || errno == EROFS;
}

}  // namespace

SaveOutcome SafeFileWriter::Write(const std::string& target, const Content& content) const {
    const auto destination = Resolve(target);
    if (!destination || !MayReplace(*destination)) return SaveOutcome::OpenFailed;
    const int folder = destination->folder.Get();
    const auto& existing = destination->existing;
    if (existing && existing->st_nlink > 1) return RewriteInPlace(*destination, content);

    RemoveDeadTemps(folder, destination->name);
    TempFile temp(folder, destination->name);
    if (!temp.Create(probe_.namedTempOnly)) {
        // A folder we may not create in, or every temporary name taken,
        // while the file itself is writable.
        const bool noRoom = errno == EACCES || errno == EPERM || errno == EEXIST;
        return existing && noRoom ? RewriteInPlace(*destination, content) : SaveOutcome::OpenFailed;
    }
    if (existing && !KeepOwner(temp.Fd(), *existing)) return RewriteInPlace(*destination, content);
    Reached(SaveStep::TempCreated, temp.Fd());

    {
        // Written through a second descriptor of the same open file, so that
        // the lock stays when the stream closes its own.
        OutputFile file(::fcntl(temp.Fd(), F_DUPFD_CLOEXEC, 0));
        content(file.Stream());
        const bool ok = file.Stream().good();
        if (!file.Close() || !ok) return SaveOutcome::WriteFailed;
    }
    Reached(SaveStep::ContentWritten, temp.Fd());

    if (existing) {
        const Carried carried = GiveOldAttributes(temp.Fd(), *destination);
        if (carried == Carried::Failed) return SaveOutcome::WriteFailed;
        if (carried == Carried::NotAll) return RewriteInPlace(*destination, content);
    } else if (!GiveNewFileAttributes(temp.Fd(), *destination)) {
        return SaveOutcome::WriteFailed;
    }
    const Descriptor readable = ReadableFolder(*destination);
    if (!temp.GiveName()) {
        if (existing) return RewriteInPlace(*destination, content);
        if (!temp.LinkAs(destination->name)) return SaveOutcome::WriteFailed;
        Reached(SaveStep::Replaced, temp.Fd());
        return SyncFolder(readable) ? SaveOutcome::Saved : SaveOutcome::SavedNotDurable;
    }
    Reached(SaveStep::TempNamed, temp.Fd());

    if (::renameat(folder, temp.Name().c_str(), folder, destination->name.c_str()) != 0)
        return SaveOutcome::WriteFailed;
    temp.Keep();
    Reached(SaveStep::Replaced, temp.Fd());
    return SyncFolder(readable) ? SaveOutcome::Saved : SaveOutcome::SavedNotDurable;
}

}  // namespace core
