#include "textio/atomic_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "textio/describe.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;

WriteOutcome failure(std::string reason) { return WriteOutcome{false, std::move(reason)}; }

std::string utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The platform's unbuffered file calls, so that every byte count is seen.
#ifdef _WIN32
int openNewFile(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
int openForWriting(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}
long long writeSome(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, std::size_t{1} << 30)));
}
bool syncToDisk(int fd) { return _commit(fd) == 0; }
bool truncateToEmpty(int fd) {
    const errno_t error = _chsize_s(fd, 0);
    errno = error;
    return error == 0;
}
int closeFile(int fd) { return _close(fd); }
#else
int openNewFile(const fs::path& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int openForWriting(const fs::path& path) { return open(path.c_str(), O_WRONLY | O_CLOEXEC); }
long long writeSome(int fd, const char* data, std::size_t size) {
    return write(fd, data, std::min<std::size_t>(size, std::size_t{1} << 30));
}
bool syncToDisk(int fd) { return fsync(fd) == 0; }
bool truncateToEmpty(int fd) { return ftruncate(fd, 0) == 0; }
int closeFile(int fd) { return close(fd); }
#endif

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) closeFile(fd_);
    }
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes now, so that a failure to close is seen (errno tells why).
    bool close() { return closeFile(std::exchange(fd_, -1)) == 0; }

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

// Writes every byte, a short write being followed by the rest, and makes
// them durable.
WriteOutcome writeAndSync(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const long long count = writeSome(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return failure(errnoReason(errno, "not every byte could be written"));
        written += static_cast<std::size_t>(count);
    }
    errno = 0;
    if (!syncToDisk(fd)) return failure(errnoReason(errno, "the data could not be written to disk"));
    return WriteOutcome{true, {}};
}

// Makes the rename itself durable.  Best effort: the data are already safe
// in the file, and not every file system lets a folder be synced.
void flushFolderToDisk([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
#endif
}

// The file that a save onto path replaces: the end of its chain of symbolic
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

// What a replaced file hands on to the file that replaces it.
struct Ownership {
#ifdef _WIN32
    fs::perms permissions;
#else
    uid_t owner;
    gid_t group;
    mode_t mode;
#endif
};

std::optional<Ownership> regularFileAt(const fs::path& path) {
#ifdef _WIN32
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::is_regular_file(status)) return std::nullopt;
    return Ownership{status.permissions()};
#else
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
    return Ownership{facts.st_uid, facts.st_gid, static_cast<mode_t>(facts.st_mode & 07777)};
#endif
}

// Gives the new file the old one's owner, then its permissions (a change of
// owner clears some of them); false when the owner could not be kept.
bool handOnOwnership([[maybe_unused]] int fd, [[maybe_unused]] const Ownership& old) {
#ifdef _WIN32
    return true;  // the permissions follow once the file is closed
#else
    const bool ownerKept = fchown(fd, old.owner, old.group) == 0;
    fchmod(fd, old.mode);
    return ownerKept;
#endif
}

// A short name of fixed length, so that any name the folder takes leaves
// room for it.
fs::path temporaryPathIn(const fs::path& folder, unsigned salt) {
    char name[32];
    std::snprintf(name, sizeof name, ".numvora-%08x.tmp", salt);
    return folder / name;
}

// Empties the file and writes it anew: not atomic, a failure leaves it cut
// short, but it needs no right to the folder and the file stays the same
// file, with its owner, permissions and links.
WriteOutcome writeInPlace(OpenFile file, std::string_view bytes) {
    errno = 0;
    if (!truncateToEmpty(file.fd())) return failure(errnoReason(errno, "the file could not be emptied"));
    if (WriteOutcome written = writeAndSync(file.fd(), bytes); !written.ok) return written;
    errno = 0;
    if (!file.close()) return failure(errnoReason(errno, "the file could not be closed"));
    return WriteOutcome{true, {}};
}

}  // namespace

WriteOutcome writeFileAtomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    const fs::path file = throughLinks(target, ec);
    if (ec) return failure(ec.message());
    if (fs::is_directory(file, ec)) return failure(std::make_error_code(std::errc::is_a_directory).message());
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus)) return failure("the folder " + utf8Name(folder) + " does not exist");
    if (!fs::is_directory(folderStatus)) return failure(utf8Name(folder) + " is not a folder");
    const std::optional<Ownership> existing = regularFileAt(file);

    // A fresh name beside the file, so that the rename never crosses file
    // systems; an exclusive create refuses a name that someone else holds.
    std::random_device randomSource;
    fs::path temporaryPath;
    int fd = -1;
    int openError = 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporaryPath = temporaryPathIn(folder, randomSource());
        errno = 0;
        fd = openNewFile(temporaryPath);
        openError = errno;
        if (fd < 0 && openError != EEXIST) break;
    }
    if (fd < 0) {
        // No right to the folder; the file itself may still be writable.
        if ((openError == EACCES || openError == EPERM) && existing) {
            errno = 0;
            OpenFile inPlace(openForWriting(file));
            if (!inPlace.isOpen())
                return failure(errnoReason(errno, "the file cannot be opened for writing"));
            return writeInPlace(std::move(inPlace), bytes);
        }
        return failure(errnoReason(openError, "a temporary file cannot be created"));
    }
    TemporaryFile temporary(temporaryPath);
    OpenFile out(fd);

    if (existing && !handOnOwnership(out.fd(), *existing)) {
        // A new file would be the writer's own, not the owner's; so the file
        // is written in place where that is allowed, and replaced otherwise.
        OpenFile inPlace(openForWriting(file));
        if (inPlace.isOpen()) return writeInPlace(std::move(inPlace), bytes);
    }
    if (WriteOutcome written = writeAndSync(out.fd(), bytes); !written.ok) return written;
    errno = 0;
    if (!out.close()) return failure(errnoReason(errno, "the file could not be closed"));
#ifdef _WIN32
    if (existing) fs::permissions(temporary.path(), existing->permissions, ec);
#endif

    fs::rename(temporary.path(), file, ec);
    if (ec) return failure(ec.message());
    temporary.commit();
    flushFolderToDisk(folder);
    return WriteOutcome{true, {}};
}

}  // namespace numvora::textio
