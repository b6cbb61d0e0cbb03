/*
 * Wraps a file descriptor as a byte source, with separate Windows and POSIX code for the system
 * calls. open and standardInput build an InputFile, whose constructor asks identityOf once whether
 * the descriptor is a regular file and which one; open's check and wouldWait rely on that stored
 * answer. Failures to open or read leave as ReadFailure. standardOutputIdentity gives the same
 * kind of identity for descriptor 1, so that input and output can be compared.
 */
#include "textio/input_file.h"

#include <cerrno>
#include <system_error>

#include "textio/message_words.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace numvora::textio {
namespace {

[[noreturn]] void fail(int error, const char* fallback) { throw ReadFailure(errnoReason(error, fallback)); }

#ifdef _WIN32
// Sets regular as well as returning the identity: a disk file whose information cannot be had
// leaves regular true with no identity.
std::optional<FileIdentity> identityOf(int descriptor, bool& regular) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    regular = handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info;
    if (!regular || !GetFileInformationByHandle(handle, &info)) return std::nullopt;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    // The two 32-bit halves make one number: high 2 and low 5 give 0x200000005.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}
#else
std::optional<FileIdentity> identityOf(int descriptor, bool& regular) {
    struct stat status {};
    regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}
#endif

}  // namespace

std::optional<FileIdentity> standardOutputIdentity() {
    bool regular = false;
    return identityOf(1, regular);
}

InputFile::InputFile(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {
    identity_ = identityOf(descriptor_, regular_);
}

// The source gives up ownership, so that the descriptor is closed once, by the object moved to.
InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      regular_(other.regular_),
      identity_(other.identity_) {
    other.descriptor_ = -1;
    other.owned_ = false;
}

InputFile::~InputFile() {
    if (!owned_) return;
#ifdef _WIN32
    _close(descriptor_);
#else
    close(descriptor_);
#endif
}

InputFile InputFile::standardInput() { return InputFile(0, false); }

#ifdef _WIN32

InputFile InputFile::open(const std::filesystem::path& path, Accept accept) {
    std::error_code ignored;
    // Asked before opening, since _wopen refuses a folder with the same error as a missing right
    // to read.
    if (std::filesystem::is_directory(path, ignored)) {
        throw ReadFailure(std::make_error_code(std::errc::is_a_directory).message());
    }
    errno = 0;
    const int descriptor = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) fail(errno, "cannot be opened");
    // Owned from here on, so a throw below still closes the descriptor.
    InputFile file(descriptor, true);
    if (accept == Accept::RegularFileOnly && !file.regular_) throw ReadFailure("not a regular file");
    return file;
}

std::size_t InputFile::read(std::span<char> buffer) {
    // Cleared so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    const int got = _read(descriptor_, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) fail(errno, "read error");
    return static_cast<std::size_t>(got);
}

bool InputFile::wouldWait() {
    if (regular_) return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
    DWORD available = 0;
    if (GetFileType(handle) == FILE_TYPE_PIPE &&
        PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
        return available == 0;
    }
    return true;  // a console: a read waits for a line
}

bool InputFile::isTerminal() { return _isatty(descriptor_) != 0; }

#else

InputFile InputFile::open(const std::filesystem::path& path, Accept accept) {
    // Without O_NONBLOCK, opening a named pipe waits until someone writes
    // to it; a command may wait, as cat does, a window may not.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (accept == Accept::RegularFileOnly ? O_NONBLOCK : 0);
    int descriptor = -1;
    // A signal can interrupt the open before it is done; it is then tried again.
    do {
        errno = 0;
        descriptor = ::open(path.c_str(), flags);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) fail(errno, "cannot be opened");
    InputFile file(descriptor, true);
    struct stat status {};
    // POSIX opens a folder for reading without error, so it is told here, ahead of the
    // regular-file check with its vaguer message.
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) fail(EISDIR, "is a folder");
    if (accept == Accept::RegularFileOnly && !file.regular_) throw ReadFailure("not a regular file");
    return file;
}

std::size_t InputFile::read(std::span<char> buffer) {
    for (;;) {
        errno = 0;
        const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
        // 0 is the end of the input, or an empty buffer.
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard input may have been left non-blocking by whoever
            // passed it on: wait for it rather than take it for an error.
            pollfd ready{descriptor_, POLLIN, 0};
            // Waits without a time limit; its result is not needed, as the read is tried again
            // either way.
            poll(&ready, 1, -1);
            continue;
        }
        fail(errno, "read error");
    }
}

bool InputFile::wouldWait() {
    if (regular_) return false;
    pollfd ready{descriptor_, POLLIN, 0};
    int count = 0;
    do {
        // A timeout of 0 asks without waiting. A closed pipe counts as ready, since a read returns
        // at once; a failed poll gives -1 and so false, leaving the error to the read.
        count = poll(&ready, 1, 0);
    } while (count < 0 && errno == EINTR);
    return count == 0;
}

bool InputFile::isTerminal() { return isatty(descriptor_) != 0; }

#endif

}  // namespace numvora::textio
