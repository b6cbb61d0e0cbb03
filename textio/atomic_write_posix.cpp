// The calls of a save on Linux (save_system.h): descriptors of the folder
// and its files, so that the folder examined is the one written.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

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
#include "textio/save_system.h"

namespace numvora::textio::save_system {
namespace {

namespace fs = std::filesystem;

// A failed call: errno's words and its code.
WriteOutcome systemFailure(int error, const char* fallback) {
    return WriteOutcome{false, errnoReason(error, fallback), std::error_code(error, std::generic_category())};
}

WriteOutcome success() { return WriteOutcome{true, {}, {}}; }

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
    // Hands the descriptor on, open.
    int release() { return std::exchange(fd_, -1); }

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
std::optional<std::string> readWhole(int fd, off_t size) {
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
void removeLeftoversIn(int folder) {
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
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return whileHeld([&] {
        if (fcntl(fd, F_OFD_SETLK, &whole) == 0) return Attempt::Done;
        return errno == EAGAIN || errno == EACCES ? Attempt::Again : Attempt::Done;
    });
}

mode_t modeFor(Access access) { return access == Access::WriterOnly ? 0600 : 0666; }

// A new file of a save (a replacing file or a copy kept aside): unnamed
// (O_TMPFILE), or under a short fresh name, removed unless it took the
// target's place.
class PosixNewFile final : public NewFile {
public:
    PosixNewFile(int fd, int folder, const fs::path& folderPath, std::string name)
        : out_(fd),
          folder_(folder),
          folderPath_(folderPath),
          name_(std::move(name)),
          unnamed_(name_.empty()) {}
    ~PosixNewFile() override {
        if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
    }

    bool writeFromStart(std::string_view bytes) override { return writeAll(out_.fd(), bytes, 0); }
    bool cutTo(std::uint64_t size) override { return ftruncate(out_.fd(), static_cast<off_t>(size)) == 0; }
    bool sync() override { return fsync(out_.fd()) == 0; }
    bool close() override { return out_.close(); }

    bool takeOver(const fs::path& name) override {
        // A file that may be written but not read cannot lend them.
        const OpenFile old(openat(folder_, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat facts {};
        return old.isOpen() && fstat(old.fd(), &facts) == 0 && copyOwnership(out_.fd(), facts) &&
               copyAccessControl(old.fd(), utf8Name(folderPath_ / name), out_.fd(), callName());
    }

    void giveOwnerOf(FileInPlace& file) override;

    bool takeName(const fs::path& name, bool replacing) override {
        if (unnamed_) {
            const std::string self = descriptorName(out_.fd());
            // A new file takes its name at once: no moment with a second name.
            if (!replacing && linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return out_.close();
            if (!replacing && errno != EEXIST) return false;
            const bool named = underFreshName([&](const std::string& fresh) {
                if (linkat(AT_FDCWD, self.c_str(), folder_, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    name_ = fresh;
                    return Attempt::Done;
                }
                return errno == EEXIST ? Attempt::Again : Attempt::Failed;
            });
            if (!named) return false;
        }
        if (out_.isOpen() && !out_.close()) return false;
        if (renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    // A name for the calls that take only names.
    std::string callName() const {
        return unnamed_ ? descriptorName(out_.fd()) : utf8Name(folderPath_ / name_);
    }

    OpenFile out_;
    int folder_;
    fs::path folderPath_;
    std::string name_;  // the name it has in the folder, while it has one
    bool unnamed_;
};

// A plain file written in place, locked against other saves for as long
// as it is open.
class PosixFileInPlace final : public FileInPlace {
public:
    PosixFileInPlace(int fd, bool readable, const struct stat& facts)
        : out_(fd), readable_(readable), facts_(facts) {}

    bool writeFromStart(std::string_view bytes) override { return writeAll(out_.fd(), bytes, 0); }
    bool cutTo(std::uint64_t size) override { return ftruncate(out_.fd(), static_cast<off_t>(size)) == 0; }
    bool sync() override { return fsync(out_.fd()) == 0; }
    bool close() override { return out_.close(); }

    bool readable() const override { return readable_; }
    std::optional<std::string> readAll() override { return readWhole(out_.fd(), facts_.st_size); }
    std::uint64_t size() override { return static_cast<std::uint64_t>(facts_.st_size); }
    std::optional<std::uint64_t> number() override { return facts_.st_ino; }
    // Anything but a full disk (a file system that reserves nothing) leaves
    // the copies to keep the old bytes.
    bool reserve(std::uint64_t size) override {
        return fallocate(out_.fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 ||
               (errno != ENOSPC && errno != EDQUOT);
    }
    void giveBack(std::uint64_t from, std::uint64_t to) override {
        fallocate(out_.fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from));
    }

    const struct stat& facts() const { return facts_; }

private:
    OpenFile out_;
    bool readable_;
    struct stat facts_;
};

void PosixNewFile::giveOwnerOf(FileInPlace& file) {
    const struct stat& facts = static_cast<PosixFileInPlace&>(file).facts();
    if (fchown(out_.fd(), facts.st_uid, facts.st_gid) != 0) {
    }
}

// The folder, by a descriptor reached without following any link, so that
// everything the save does in it happens in the folder examined, whatever
// is renamed meanwhile.
class PosixFolder final : public Folder {
public:
    PosixFolder(int fd, fs::path path) : folder_(fd), path_(std::move(path)) {}

    const fs::path& path() const override { return path_; }

    Found find(const fs::path& name) override {
        struct stat facts {};
        if (fstatat(folder_.fd(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? Found::Nothing : Found::Unknown;
        if (S_ISLNK(facts.st_mode)) return Found::Link;
        if (S_ISDIR(facts.st_mode)) return Found::Folder;
        return S_ISREG(facts.st_mode) ? Found::PlainFile : Found::Other;
    }
    bool mayWrite(const fs::path& name) override {
        return faccessat(folder_.fd(), name.c_str(), W_OK, AT_EACCESS) == 0;
    }
    std::uint64_t linkCount(const fs::path& name) override {
        struct stat facts {};
        if (fstatat(folder_.fd(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return 1;
        return facts.st_nlink;
    }
    std::optional<std::string> read(const fs::path& name) override {
        const OpenFile file(openat(folder_.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat facts {};
        if (!file.isOpen() || fstat(file.fd(), &facts) != 0) return std::nullopt;
        return readWhole(file.fd(), facts.st_size);
    }
    void remove(const fs::path& name) override { unlinkat(folder_.fd(), name.c_str(), 0); }
    void flush() override { flushFolderToDisk(folder_.fd()); }
    void removeLeftovers() override { removeLeftoversIn(folder_.fd()); }
    WriteOutcome writeOther(const fs::path& name, std::string_view bytes) override {
        return writeSpecialFile(folder_.fd(), name, bytes);
    }

    std::unique_ptr<FileInPlace> openInPlace(const fs::path& name, WriteOutcome& failure) override {
        bool readable = true;
        int fd = openat(folder_.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) {
            readable = false;  // a file that may be written, not read: no copy to put back
            fd = openat(folder_.fd(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        OpenFile out(fd);
        if (!out.isOpen()) {
            failure = systemFailure(errno, "the file cannot be opened for writing");
            return nullptr;
        }
        if (!lockAgainstOtherSaves(out.fd())) {
            failure = failureOf(SaveRefusal::HeldByAnotherSave);
            return nullptr;
        }
        struct stat facts {};
        if (fstat(out.fd(), &facts) != 0) {
            failure = systemFailure(errno, "the file cannot be examined");
            return nullptr;
        }
        return std::make_unique<PosixFileInPlace>(out.release(), readable, facts);
    }

    Attempt createUnnamed(Access access, std::unique_ptr<NewFile>& made) override {
        if (!descriptorNamesWork()) return Attempt::Again;
        const int fd = openat(folder_.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, modeFor(access));
        if (fd >= 0) {
            made = std::make_unique<PosixNewFile>(fd, folder_.fd(), path_, std::string());
            return Attempt::Done;
        }
        // Not every file system (nor kernel) makes unnamed files.
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Attempt::Again : Attempt::Failed;
    }
    Attempt createNamed(const std::string& name, Access access, std::unique_ptr<NewFile>& made) override {
        // An exclusive create refuses a name that someone else holds.
        const int fd = openat(folder_.fd(), name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeFor(access));
        if (fd >= 0) {
            made = std::make_unique<PosixNewFile>(fd, folder_.fd(), path_, name);
            return Attempt::Done;
        }
        return errno == EEXIST ? Attempt::Again : Attempt::Failed;
    }

private:
    OpenFile folder_;
    fs::path path_;
};

}  // namespace

WriteOutcome lastFailure(const char* fallback) { return systemFailure(errno, fallback); }

bool lastCallWasRefused() { return errno == EACCES || errno == EPERM; }

std::optional<fs::path> fileSavedFor(const fs::path& target, WriteOutcome& refusal) {
    std::error_code linkError;
    std::optional<fs::path> file = resolveLinks(target, linkError);
    if (!file) {
        refusal = failureOf(linkError);
    } else if (file->filename().empty()) {
        refusal = failureOf(std::make_error_code(std::errc::is_a_directory));
        file.reset();
    }
    return file;
}

std::unique_ptr<Folder> Folder::open(const fs::path& path, Opened& why) {
    const int fd = openFolder(path);
    if (fd >= 0) {
        why = Opened::Yes;
        return std::make_unique<PosixFolder>(fd, path);
    }
    why = errno == ENOENT ? Opened::Missing : errno == ENOTDIR ? Opened::NotAFolder : Opened::Failed;
    return nullptr;
}

bool isOwnPlainFile(const fs::directory_entry& entry) {
    struct stat facts {};
    return lstat(entry.path().c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_uid == geteuid();
}

}  // namespace numvora::textio::save_system
