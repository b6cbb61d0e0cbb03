#include "textio/atomic_write.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include "textio/message_words.h"
#include "textio/save_names.h"
#include "textio/save_refusal.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;

// A failed call: errno's words and its code.
WriteOutcome systemFailure(int error, const char* fallback) {
    return WriteOutcome{false, errnoReason(error, fallback), std::error_code(error, std::generic_category())};
}

WriteOutcome failure(std::errc error) {
    const std::error_code code = std::make_error_code(error);
    return WriteOutcome{false, code.message(), code};
}

WriteOutcome refusal(SaveRefusal why) {
    const std::error_code code = why;
    return WriteOutcome{false, code.message(), code};
}

WriteOutcome success() { return WriteOutcome{true, {}, {}}; }

std::string utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes now, so that a failure to close is seen (errno tells why).
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// A reader of a FIFO that goes away makes a write raise SIGPIPE, which would
// end the program: while this lives, the signal is held back for this
// thread, and one raised meanwhile is taken and dropped.
class HeldBrokenPipe {
public:
    HeldBrokenPipe() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &old_);
    }
    HeldBrokenPipe(const HeldBrokenPipe&) = delete;
    HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;
    ~HeldBrokenPipe() {
        if (!wasPending_) {
            const timespec noWait{};
            while (sigtimedwait(&pipeSignal_, nullptr, &noWait) > 0) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipeSignal_{};
    sigset_t old_{};
    bool wasPending_ = false;
};

// Writes every byte from offset on (or where the file stands, for a file
// that cannot seek), a short write being followed by the rest; errno tells
// why when false.
bool writeAll(int fd, std::string_view bytes, std::optional<off_t> offset) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size() - written, std::size_t{1} << 30);
        errno = 0;
        const ssize_t count =
            offset ? pwrite(fd, bytes.data() + written, piece, *offset + static_cast<off_t>(written))
                   : write(fd, bytes.data() + written, piece);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (errno == 0) errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// The whole of a file, read from its start; nullopt (errno set) when a
// read fails.
std::optional<std::string> readAll(int fd, off_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        errno = 0;
        const ssize_t count = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;  // shorter than it was a moment ago
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

// "/proc/self/fd/N": a name that the system follows to the file of a
// descriptor, for the calls that take only names (the ACL and attribute
// libraries), and the way to give an unnamed file a name.
std::string descriptorName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool descriptorNamesWork() { return access("/proc/self/fd", X_OK) == 0; }

// Makes a new name in the folder durable.  Best effort: the data are
// already safe in the file, and not every file system lets a folder be
// synced (or read: a folder that may be written but not listed).
void flushFolderToDisk(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void pause(long milliseconds) {
    timespec wait{0, milliseconds * 1000 * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Gives the new file the old one's owner, then its permissions (a change of
// owner clears some of them); false when the owner could not be kept.
bool copyOwnership(int fd, const struct stat& old) {
    const bool ownerKept = fchown(fd, old.st_uid, old.st_gid) == 0;
    fchmod(fd, old.st_mode & 07777);
    return ownerKept;
}

// Gives the new file the old one's extended attributes and access ACL, as
// a preserving copy does; false when one of them could not be kept.  The
// ACL comes last: it carries the permissions too.  Both by descriptor: a
// name under /proc/self/fd would be taken for a link of its own.
bool copyAccessControl(int oldFd, const std::string& oldName, int replacementFd,
                       const std::string& replacementName) {
    if (attr_copy_fd(oldName.c_str(), oldFd, replacementName.c_str(), replacementFd, nullptr, nullptr) != 0)
        return false;
    const acl_t acl = acl_get_fd(oldFd);
    if (acl == nullptr) return errno == ENOTSUP || errno == ENOSYS;  // a file system without ACLs
    const bool kept =
        acl_set_fd(replacementFd, acl) == 0 || (errno == ENOTSUP && acl_equiv_mode(acl, nullptr) == 0);
    acl_free(acl);
    return kept;
}

// Removes the temporary files that saves killed halfway left in the folder:
// of this program's kind, the user's own, untouched for a day (so never one
// that a save running now is writing).
void removeLeftovers(int folder) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* const entries = fdopendir(fd);
    if (entries == nullptr) {
        close(fd);
        return;
    }
    constexpr time_t kDay = time_t{24} * 60 * 60;
    const time_t dayAgo = std::time(nullptr) - kDay;
    while (const dirent* entry = readdir(entries)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat facts {};
        if (fstatat(dirfd(entries), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(facts.st_mode) && facts.st_uid == geteuid() && facts.st_mtime < dayAgo) {
            unlinkat(dirfd(entries), entry->d_name, 0);
        }
    }
    closedir(entries);
}

// Whether the system, with its guard for shared folders on
// (fs.protected_symlinks=1), follows a link in this folder for this user:
// in a sticky folder that everyone may write, only a link of the user's own
// or of the folder's owner.
bool followedHere(const fs::path& folder, const struct stat& link) {
    struct stat facts {};
    if (stat(folder.c_str(), &facts) != 0) return true;  // the save fails later, with the system's reason
    const bool shared = (facts.st_mode & S_ISVTX) != 0 && (facts.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == facts.st_uid;
}

// The file that a save onto path writes, by a name with no symbolic link in
// it: each link on the way, in any part of the path, followed as the system
// follows it (a relative link from its own folder), but only where the
// system's guard for shared folders would follow it, whatever this
// machine's setting.  A link to nothing leads to the file that the save
// creates.
std::optional<fs::path> resolveLinks(const fs::path& path, std::error_code& error) {
    constexpr int kMostLinks = 40;  // as many as Linux follows in one path
    std::error_code ignored;
    const fs::path absolute = fs::absolute(path, ignored);
    const fs::path parts = absolute.relative_path();
    std::deque<fs::path> rest(parts.begin(), parts.end());
    fs::path resolved = absolute.root_path();
    int links = 0;
    while (!rest.empty()) {
        const fs::path part = std::move(rest.front());
        rest.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            resolved = resolved.parent_path();
            continue;
        }
        fs::path next = resolved / part;
        struct stat facts {};
        if (lstat(next.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) {
            resolved = std::move(next);
            continue;
        }
        if (++links > kMostLinks) {
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return std::nullopt;
        }
        if (!followedHere(resolved, facts)) {
            error = SaveRefusal::LinkPlantedByAnotherUser;
            return std::nullopt;
        }
        const fs::path leadsTo = fs::read_symlink(next, error);
        if (error) return std::nullopt;
        if (leadsTo.is_absolute()) resolved = leadsTo.root_path();
        const fs::path relative = leadsTo.relative_path();
        rest.insert(rest.begin(), relative.begin(), relative.end());
    }
    return resolved;
}

// The folder, by a descriptor reached without following any link (there is
// none in the name any more), so that everything the save does in it
// happens in the folder examined, whatever is renamed meanwhile.  -1 with
// errno set when it cannot be reached.
int openFolder(const fs::path& folder) {
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const fs::path& part : folder.relative_path()) {
        if (fd < 0) break;
        if (part.empty()) continue;
        const int next = openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        close(fd);
        errno = error;
        fd = next;
    }
    return fd;
}

// A FIFO or a device takes the bytes as they come: no emptying, no room to
// reserve.  A FIFO that nobody reads is a failure at once, not a wait.
WriteOutcome writeSpecialFile(int folder, const fs::path& name, std::string_view bytes) {
    OpenFile out(openat(folder, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!out.isOpen()) return systemFailure(errno, "the file cannot be opened for writing");
    const int flags = fcntl(out.fd(), F_GETFL);
    if (flags >= 0) fcntl(out.fd(), F_SETFL, flags & ~O_NONBLOCK);
    {
        const HeldBrokenPipe held;
        if (!writeAll(out.fd(), bytes, std::nullopt))
            return systemFailure(errno, "not every byte could be written");
    }
    // A disk is made durable; a pipe or a terminal has nothing to sync.
    if (fsync(out.fd()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return systemFailure(errno, "the data could not be written to disk");
    if (!out.close()) return systemFailure(errno, "the file could not be closed");
    return success();
}

// Holds other saves off a file written in place, for as long as fd is
// open: an open-file-description lock, which belongs to the open file, not
// to the process, so two saves in one program exclude each other too.  A
// save that finds the file locked waits a little for it; false when it
// stays locked.  A file system without such locks is written unlocked.
bool lockAgainstOtherSaves(int fd) {
    constexpr int kTries = 40;
    constexpr long kPauseMilliseconds = 50;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (int tries = 1;; ++tries) {
        if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
        if (errno != EAGAIN && errno != EACCES) return true;
        if (tries == kTries) return false;
        pause(kPauseMilliseconds);
    }
}

// The new file of a replacing save (or a copy kept aside), open to the
// writer alone until it is given the old file's permissions: unnamed (O_TMPFILE) where the file
// system allows it, so that a save killed while writing leaves nothing;
// else under a short fresh name, removed unless it took the target's
// place.
class ReplacementFile {
public:
    // errno tells why when !isOpen().
    ReplacementFile(int folder, const fs::path& folderPath, mode_t mode)
        : folder_(folder), folderPath_(folderPath) {
        if (descriptorNamesWork()) {
            fd_ = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                unnamed_ = true;
                return;
            }
            // Not every file system (nor kernel) makes unnamed files.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return;
        }
        std::random_device randomSource;
        for (int attempt = 0; attempt < 16; ++attempt) {
            name_ = temporaryName(randomSource());
            // An exclusive create refuses a name that someone else holds.
            fd_ = openat(folder, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        if (fd_ < 0) name_.clear();
    }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    }
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // A name for the calls that take only names.
    std::string callName() const { return unnamed_ ? descriptorName(fd_) : utf8Name(folderPath_ / name_); }

    // Gives the whole, synced file the name target in the folder, over the
    // file there if any (exists); false with errno set when it cannot.
    bool takeName(const fs::path& target, bool exists) {
        if (unnamed_) {
            const std::string self = descriptorName(fd_);
            // A new file takes its name at once: no moment with a second name.
            if (!exists && linkat(AT_FDCWD, self.c_str(), folder_, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return ::close(std::exchange(fd_, -1)) == 0;
            if (!exists && errno != EEXIST) return false;
            std::random_device randomSource;
            for (int attempt = 0; attempt < 16 && name_.empty(); ++attempt) {
                const std::string name = temporaryName(randomSource());
                if (linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    name_ = name;
                else if (errno != EEXIST)
                    return false;
            }
            if (name_.empty()) return false;
        }
        if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0) return false;
        if (renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    int folder_;
    fs::path folderPath_;
    int fd_ = -1;
    bool unnamed_ = false;
    std::string name_;  // the name it has in the folder, while it has one
};

// The old bytes of a file written in place, kept on disk beside it (synced)
// while the new ones are written, so that a save killed halfway, or a power
// cut, leaves them there.  Named by the file's inode, which a write in
// place keeps, so that the next save of the same file finds them.
class KeptCopy {
public:
    KeptCopy(int folder, const fs::path& folderPath, const struct stat& file, std::string_view old)
        : folder_(folder) {
        char name[48];
        std::snprintf(name, sizeof name, ".numvora-%016llx.old",
                      static_cast<unsigned long long>(file.st_ino));
        const std::string copyName = name;
        struct stat facts {};
        if (fstatat(folder, copyName.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0) {
            // What the file holds now is kept anyway; any other bytes are an
            // unfinished save's old list, left for the user.
            if (!S_ISREG(facts.st_mode) || !holds(copyName, old)) {
                if (S_ISREG(facts.st_mode)) earlier_ = folderPath / copyName;
                return;
            }
            unlinkat(folder, copyName.c_str(), 0);
        }
        if (old.empty()) return;
        // Whole or not there at all: written unnamed (or under a temporary
        // name), synced, and only then given its name.
        ReplacementFile copy(folder, folderPath, 0600);
        if (!copy.isOpen()) return;  // no copy (a folder closed to new files): the write goes on as before
        // The list is the file owner's to recover, not only the saver's.
        if (fchown(copy.fd(), file.st_uid, file.st_gid) != 0) {
        }
        if (!writeAll(copy.fd(), old, 0) || fsync(copy.fd()) != 0 || !copy.takeName(copyName, false)) return;
        name_ = copyName;
        flushFolderToDisk(folder);
    }
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;
    ~KeptCopy() = default;  // a copy not released stays: it may be all that is left of the old list

    // Removes the copy, once the file holds whole bytes again.
    void release() {
        if (name_.empty()) return;
        unlinkat(folder_, name_.c_str(), 0);
        flushFolderToDisk(folder_);
        name_.clear();
    }
    const std::string& name() const { return name_; }
    // An unfinished save's copy that was found and left as it was.
    const fs::path& earlier() const { return earlier_; }

private:
    bool holds(const std::string& copyName, std::string_view bytes) const {
        const OpenFile copy(openat(folder_, copyName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat facts {};
        if (!copy.isOpen() || fstat(copy.fd(), &facts) != 0) return false;
        if (static_cast<std::size_t>(facts.st_size) != bytes.size()) return false;
        const std::optional<std::string> held = readAll(copy.fd(), facts.st_size);
        return held && *held == bytes;
    }

    int folder_;
    std::string name_;
    fs::path earlier_;
};

// Writes a plain file in place: the same file, with its owner, permissions,
// ACL, attributes and links.  It is locked against other saves, the room
// for the new bytes is reserved, and the old bytes are kept, in memory and
// on disk beside the file, so that a write that fails halfway (a full disk
// where nothing could be reserved, a file size limit, an I/O error) puts
// them back and a crash leaves them beside it.
WriteOutcome writeInPlace(int folder, const fs::path& folderPath, const fs::path& name,
                          std::string_view bytes) {
    bool readable = true;
    int fd = openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        readable = false;  // a file that may be written, not read: no copy to put back
        fd = openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    OpenFile out(fd);
    if (!out.isOpen()) return systemFailure(errno, "the file cannot be opened for writing");
    if (!lockAgainstOtherSaves(out.fd())) return refusal(SaveRefusal::HeldByAnotherSave);
    struct stat facts {};
    if (fstat(out.fd(), &facts) != 0) return systemFailure(errno, "the file cannot be examined");
    std::optional<std::string> old;
    if (readable) {
        old = readAll(out.fd(), facts.st_size);
        if (!old) return systemFailure(errno, "the file cannot be read");
    }
    const auto oldSize = static_cast<off_t>(old ? old->size() : static_cast<std::size_t>(facts.st_size));
    const auto newSize = static_cast<off_t>(bytes.size());
    // Room reserved beyond the old end and not taken is given back.
    const auto releaseReserved = [&] {
        if (newSize > oldSize)
            fallocate(out.fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, oldSize, newSize - oldSize);
    };
    if (newSize > oldSize && fallocate(out.fd(), FALLOC_FL_KEEP_SIZE, 0, newSize) != 0 &&
        (errno == ENOSPC || errno == EDQUOT)) {
        const int error = errno;
        releaseReserved();
        return systemFailure(error, "there is no room for the file");
    }
    // Anything else (a file system that reserves nothing) leaves the copies.

    // The copy on disk only once the new bytes have their room: where both
    // do not fit, the list is written as before, with the copy in memory.
    KeptCopy copy(folder, folderPath, facts, old ? std::string_view(*old) : std::string_view());
    const auto finished = [&](WriteOutcome outcome) {
        outcome.earlierCopy = copy.earlier();
        return outcome;
    };
    const auto putBack = [&](int error, const char* fallback) {
        WriteOutcome outcome = systemFailure(error, fallback);
        if (old && writeAll(out.fd(), *old, 0) && ftruncate(out.fd(), oldSize) == 0 && fsync(out.fd()) == 0) {
            releaseReserved();
            copy.release();
        } else if (!copy.name().empty()) {
            outcome.reason += "; the old bytes are kept in " + utf8Name(folderPath / copy.name());
        }
        return finished(std::move(outcome));
    };
    if (!writeAll(out.fd(), bytes, 0)) return putBack(errno, "not every byte could be written");
    if (newSize < oldSize && ftruncate(out.fd(), newSize) != 0)
        return putBack(errno, "the file could not be cut to its new length");
    if (fsync(out.fd()) != 0) return putBack(errno, "the data could not be written to disk");
    copy.release();
    if (!out.close()) return finished(systemFailure(errno, "the file could not be closed"));
    return finished(success());
}

}  // namespace

WriteOutcome writeFileAtomically(const fs::path& target, std::string_view bytes) {
    std::error_code linkError;
    const std::optional<fs::path> file = resolveLinks(target, linkError);
    if (!file) return WriteOutcome{false, linkError.message(), linkError};
    const fs::path name = file->filename();
    const fs::path folderPath = file->parent_path();
    if (name.empty()) return failure(std::errc::is_a_directory);

    const OpenFile folder(openFolder(folderPath));
    if (!folder.isOpen()) {
        if (errno == ENOENT) {
            return WriteOutcome{false,
                                "the folder " + utf8Name(folderPath) + " does not exist",
                                std::make_error_code(std::errc::no_such_file_or_directory),
                                {}};
        }
        if (errno == ENOTDIR) {
            return WriteOutcome{false,
                                utf8Name(folderPath) + " is not a folder",
                                std::make_error_code(std::errc::not_a_directory),
                                {}};
        }
        return systemFailure(errno, "the folder cannot be opened");
    }

    std::optional<struct stat> existing;
    struct stat facts {};
    if (fstatat(folder.fd(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link put there since the name was followed is not followed.
        if (S_ISLNK(facts.st_mode)) return failure(std::errc::too_many_symbolic_link_levels);
        if (S_ISDIR(facts.st_mode)) return failure(std::errc::is_a_directory);
        if (!S_ISREG(facts.st_mode)) return writeSpecialFile(folder.fd(), name, bytes);
        existing = facts;
    } else if (errno != ENOENT) {
        return systemFailure(errno, "the file cannot be examined");
    }
    removeLeftovers(folder.fd());

    if (existing) {
        // Whoever may not write the file may not replace it either, whatever
        // the folder allows (root may, as a shell's >> lets root).
        if (faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0)
            return systemFailure(errno, "the file cannot be written");
        // Replacing one name would part it from the others.
        if (existing->st_nlink > 1) return writeInPlace(folder.fd(), folderPath, name, bytes);
    }

    // A file that will replace another is no more open than that one while
    // it is written; a new file is made as any file made now.
    ReplacementFile replacement(folder.fd(), folderPath, existing ? 0600 : 0666);
    if (!replacement.isOpen()) {
        // No right to the folder; the file itself may still be writable.
        if ((errno == EACCES || errno == EPERM) && existing)
            return writeInPlace(folder.fd(), folderPath, name, bytes);
        return systemFailure(errno, "a temporary file cannot be created");
    }

    // A new file that would not be what the old one was (the writer's own,
    // or without its ACL or attributes) is not put in its place: the file is
    // written in place instead.
    if (existing) {
        // A file that may be written but not read cannot lend them.
        const OpenFile old(openat(folder.fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!old.isOpen() || !copyOwnership(replacement.fd(), *existing) ||
            !copyAccessControl(old.fd(), utf8Name(*file), replacement.fd(), replacement.callName())) {
            return writeInPlace(folder.fd(), folderPath, name, bytes);
        }
    }
    if (!writeAll(replacement.fd(), bytes, 0)) return systemFailure(errno, "not every byte could be written");
    if (fsync(replacement.fd()) != 0) return systemFailure(errno, "the data could not be written to disk");
    if (!replacement.takeName(name, existing.has_value()))
        return systemFailure(errno, "the file could not be renamed");
    flushFolderToDisk(folder.fd());
    return success();
}

std::vector<fs::path> unfinishedSaveCopiesIn(const fs::path& folder) {
    std::vector<fs::path> copies;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (!isKeptCopyName(entry->path().filename().string())) continue;
        struct stat facts {};
        if (lstat(entry->path().c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_uid == geteuid())
            copies.push_back(entry->path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace numvora::textio
