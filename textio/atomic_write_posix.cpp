#include "textio/atomic_write.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include "textio/describe.h"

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

// Removes the temporary file unless the rename has taken it over.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!committed_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    const fs::path& path() const { return path_; }
    void commit() { committed_ = true; }

private:
    fs::path path_;
    bool committed_ = false;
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

// Makes the rename itself durable.  Best effort: the data are already safe
// in the file, and not every file system lets a folder be synced.
void flushFolderToDisk(const fs::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The file that a save onto path writes: the end of its chain of symbolic
// links, a relative link read from the link's own folder, as the system
// follows them.  A link to nothing leads to the file that the save creates.
fs::path throughLinks(const fs::path& path, std::error_code& error) {
    constexpr int kMostLinks = 40;  // as many as Linux follows in one path
    fs::path file = path;
    for (int links = 0;; ++links) {
        std::error_code ignored;
        if (!fs::is_symlink(fs::symlink_status(file, ignored))) return file;
        if (links == kMostLinks) {
            error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return {};
        }
        const fs::path next = fs::read_symlink(file, error);
        if (error) return {};
        file = next.is_absolute() ? next : file.parent_path() / next;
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
// ACL comes last: it carries the permissions too.
bool copyAccessControl(const fs::path& old, const fs::path& replacement, int replacementFd) {
    if (attr_copy_file(old.c_str(), replacement.c_str(), nullptr, nullptr) != 0) return false;
    const acl_t acl = acl_get_file(old.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return errno == ENOTSUP || errno == ENOSYS;  // a file system without ACLs
    const bool kept =
        acl_set_fd(replacementFd, acl) == 0 || (errno == ENOTSUP && acl_equiv_mode(acl, nullptr) == 0);
    acl_free(acl);
    return kept;
}

// A short name of fixed length, so that any name the folder takes leaves
// room for it.
fs::path temporaryPathIn(const fs::path& folder, unsigned salt) {
    char name[32];
    std::snprintf(name, sizeof name, ".numvora-%08x.tmp", salt);
    return folder / name;
}

// A FIFO or a device takes the bytes as they come: no emptying, no room to
// reserve.  A FIFO that nobody reads is a failure at once, not a wait.
WriteOutcome writeSpecialFile(const fs::path& file, std::string_view bytes) {
    OpenFile out(open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

// Writes a plain file in place: the same file, with its owner, permissions,
// ACL, attributes and links.  The room for the new bytes is reserved first,
// and the old bytes are kept, so that a write that fails halfway (a full
// disk where nothing could be reserved, a file size limit, an I/O error)
// puts them back.
WriteOutcome writeInPlace(const fs::path& file, std::string_view bytes) {
    bool readable = true;
    int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        readable = false;  // a file that may be written, not read: no copy to put back
        fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    }
    OpenFile out(fd);
    if (!out.isOpen()) return systemFailure(errno, "the file cannot be opened for writing");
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
    // Anything else (a file system that reserves nothing) leaves the copy.

    const auto putBack = [&](int error, const char* fallback) {
        if (old && writeAll(out.fd(), *old, 0) && ftruncate(out.fd(), oldSize) == 0) {
            releaseReserved();
            fsync(out.fd());
        }
        return systemFailure(error, fallback);
    };
    if (!writeAll(out.fd(), bytes, 0)) return putBack(errno, "not every byte could be written");
    if (newSize < oldSize && ftruncate(out.fd(), newSize) != 0)
        return putBack(errno, "the file could not be cut to its new length");
    if (fsync(out.fd()) != 0) return putBack(errno, "the data could not be written to disk");
    if (!out.close()) return systemFailure(errno, "the file could not be closed");
    return success();
}

}  // namespace

WriteOutcome writeFileAtomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    const fs::path file = throughLinks(target, ec);
    if (ec) return WriteOutcome{false, ec.message(), ec};

    std::optional<struct stat> existing;
    struct stat facts {};
    if (stat(file.c_str(), &facts) == 0) {
        if (S_ISDIR(facts.st_mode)) return failure(std::errc::is_a_directory);
        if (!S_ISREG(facts.st_mode)) return writeSpecialFile(file, bytes);
        existing = facts;
    } else if (errno != ENOENT) {
        return systemFailure(errno, "the file cannot be examined");
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus)) {
        return WriteOutcome{false, "the folder " + utf8Name(folder) + " does not exist",
                            std::make_error_code(std::errc::no_such_file_or_directory)};
    }
    if (!fs::is_directory(folderStatus)) {
        return WriteOutcome{false, utf8Name(folder) + " is not a folder",
                            std::make_error_code(std::errc::not_a_directory)};
    }

    if (existing) {
        // Whoever may not write the file may not replace it either, whatever
        // the folder allows (root may, as a shell's >> lets root).
        if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
            return systemFailure(errno, "the file cannot be written");
        // Replacing one name would part it from the others.
        if (existing->st_nlink > 1) return writeInPlace(file, bytes);
    }

    // A fresh name beside the file, so that the rename never crosses file
    // systems; an exclusive create refuses a name that someone else holds.
    std::random_device randomSource;
    fs::path temporaryPath;
    int fd = -1;
    int openError = 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporaryPath = temporaryPathIn(folder, randomSource());
        errno = 0;
        fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        openError = errno;
        if (fd < 0 && openError != EEXIST) break;
    }
    if (fd < 0) {
        // No right to the folder; the file itself may still be writable.
        if ((openError == EACCES || openError == EPERM) && existing) return writeInPlace(file, bytes);
        return systemFailure(openError, "a temporary file cannot be created");
    }
    TemporaryFile temporary(temporaryPath);
    OpenFile out(fd);

    // A new file that would not be what the old one was (the writer's own,
    // or without its ACL or attributes) is not put in its place: the file is
    // written in place instead.
    if (existing &&
        (!copyOwnership(out.fd(), *existing) || !copyAccessControl(file, temporary.path(), out.fd()))) {
        return writeInPlace(file, bytes);
    }
    if (!writeAll(out.fd(), bytes, 0)) return systemFailure(errno, "not every byte could be written");
    if (fsync(out.fd()) != 0) return systemFailure(errno, "the data could not be written to disk");
    if (!out.close()) return systemFailure(errno, "the file could not be closed");

    fs::rename(temporary.path(), file, ec);
    if (ec) return WriteOutcome{false, ec.message(), ec};
    temporary.commit();
    flushFolderToDisk(folder);
    return success();
}

}  // namespace numvora::textio
