// The calls of a save on Windows (save_system.h): names under the folder,
// ReplaceFileW for a file replaced, share modes against other writers.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <windows.h>

#include "textio/reserved_names.h"
#include "textio/save_system.h"
#include "textio/symbolic_links.h"
#include "textio/temporary_file.h"

namespace numvora::textio::save_system {
namespace {

namespace fs = std::filesystem;

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The system's own message for a Win32 error, in the user's language (a
// sharing violation says that another program holds the file).
std::string systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? utf8(text, static_cast<int>(length)) : std::string();
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    if (message.empty()) message = "Windows error " + std::to_string(error);
    return message;
}

WriteOutcome win32Failure(DWORD error) {
    return WriteOutcome{false, systemMessage(error),
                        std::error_code(static_cast<int>(error), std::system_category())};
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (isOpen()) CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now, so that a failure to close is seen (GetLastError tells why).
    bool close() { return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE handle_;
};

// Writes every byte from where the file stands; GetLastError tells why
// when false.
bool writeAll(HANDLE file, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, DWORD{1} << 30));
        DWORD count = 0;
        if (!WriteFile(file, bytes.data() + written, piece, &count, nullptr)) return false;
        if (count == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        written += count;
    }
    return true;
}

bool seekToStart(HANDLE file) { return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0; }

std::optional<std::string> readAll(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || !seekToStart(file)) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, DWORD{1} << 30));
        DWORD count = 0;
        if (!ReadFile(file, bytes.data() + done, piece, &count, nullptr)) return std::nullopt;
        if (count == 0) break;
        done += count;
    }
    bytes.resize(done);
    return bytes;
}

// The names the file has (hard links); 1 where that cannot be read.
DWORD linkCount(const fs::path& file) {
    Handle probe(CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION facts{};
    if (!probe.isOpen() || !GetFileInformationByHandle(probe.get(), &facts)) return 1;
    return facts.nNumberOfLinks;
}

// Why the file could not be written or removed now (another program
// holding it open without sharing is the usual cause), or 0.  ReplaceFileW
// itself says only that it could not remove the file.
DWORD whyNotReplaceable(const fs::path& file) {
    Handle probe(CreateFileW(file.c_str(), GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.isOpen() ? 0 : GetLastError();
}

// The attributes that describe the file rather than its state, handed on
// to the file that replaces it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file the old one's creation time; best effort, as
// ReplaceFileW keeps it too where the file system records it.
void copyCreationTime(const fs::path& old, HANDLE replacement) {
    Handle source(CreateFileW(old.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME created{};
    if (source.isOpen() && GetFileTime(source.get(), &created, nullptr, nullptr))
        SetFileTime(replacement, &created, nullptr, nullptr);
}

// Ends the file at size.
bool cutAt(HANDLE file, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

// A new file beside the target, under a temporary name until it takes its
// own.
class Win32NewFile final : public NewFile {
public:
    Win32NewFile(HANDLE handle, const fs::path& folder, const std::string& name)
        : temporary_(folder / name), out_(handle), folder_(folder) {}

    bool writeFromStart(std::string_view bytes) override {
        return seekToStart(out_.get()) && writeAll(out_.get(), bytes);
    }
    bool cutTo(std::uint64_t size) override { return cutAt(out_.get(), size); }
    bool sync() override { return FlushFileBuffers(out_.get()) != 0; }
    bool close() override { return out_.close(); }

    // ReplaceFileW keeps the replaced file's ACL and attributes itself.
    bool takeOver(const fs::path& name) override {
        copyCreationTime(folder_ / name, out_.get());
        return true;
    }
    void giveOwnerOf(FileInPlace& /*file*/) override {}

    bool takeName(const fs::path& name, bool replacing) override {
        if (out_.isOpen() && !out_.close()) return false;
        const fs::path file = folder_ / name;
        if (!replacing) return moveTo(file);
        // A file that another program holds is said to be so before anything
        // moves (ReplaceFileW would say only that it could not remove it).
        if (const DWORD held = whyNotReplaceable(file); held != 0) {
            SetLastError(held);
            return false;
        }
        // The replaced file's ACL, attributes (hidden, ...) and creation time
        // stay; a rename would give the list the new file's.  The attributes
        // are handed on first as well, for a ReplaceFileW that keeps only the
        // ACL.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kKeptAttributes) != 0)
            SetFileAttributesW(temporary_.path().c_str(), attributes & kKeptAttributes);
        if (!ReplaceFileW(file.c_str(), temporary_.path().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                          nullptr, nullptr)) {
            const DWORD error = GetLastError();
            // The old file is gone already: the new one must take its name.
            if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
                return moveTo(file);
            const DWORD why = error == ERROR_UNABLE_TO_REMOVE_REPLACED ? whyNotReplaceable(file) : 0;
            SetLastError(why != 0 ? why : error);
            return false;
        }
        temporary_.commit();
        return true;
    }

private:
    bool moveTo(const fs::path& file) {
        if (!MoveFileExW(temporary_.path().c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
        temporary_.commit();
        return true;
    }

    // Closed before it is removed: an open file cannot be deleted.
    TemporaryFile temporary_;
    Handle out_;
    fs::path folder_;
};

// A file written in place, shared with readers only: the share mode keeps
// every other writer (another save too) out for as long as it is open.
class Win32FileInPlace final : public FileInPlace {
public:
    explicit Win32FileInPlace(HANDLE handle) : out_(handle) {}

    bool writeFromStart(std::string_view bytes) override {
        return seekToStart(out_.get()) && writeAll(out_.get(), bytes);
    }
    bool cutTo(std::uint64_t size) override { return cutAt(out_.get(), size); }
    bool sync() override { return FlushFileBuffers(out_.get()) != 0; }
    bool close() override { return out_.close(); }

    bool readable() const override { return true; }
    std::optional<std::string> readAll() override { return save_system::readAll(out_.get()); }
    std::uint64_t size() override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(out_.get(), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }
    std::optional<std::uint64_t> number() override {
        BY_HANDLE_FILE_INFORMATION facts{};
        if (!GetFileInformationByHandle(out_.get(), &facts)) return std::nullopt;
        return (std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow;
    }
    // Windows reserves nothing ahead: the old bytes are kept instead.
    bool reserve(std::uint64_t /*size*/) override { return true; }
    void giveBack(std::uint64_t /*from*/, std::uint64_t /*to*/) override {}

private:
    Handle out_;
};

class Win32Folder final : public Folder {
public:
    explicit Win32Folder(fs::path path) : path_(std::move(path)) {}

    const fs::path& path() const override { return path_; }

    Found find(const fs::path& name) override {
        const DWORD attributes = GetFileAttributesW((path_ / name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return GetLastError() == ERROR_FILE_NOT_FOUND ? Found::Nothing : Found::Unknown;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Found::Folder : Found::PlainFile;
    }
    // A read-only file is not replaced, as it could not be written.
    bool mayWrite(const fs::path& name) override {
        const DWORD attributes = GetFileAttributesW((path_ / name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::uint64_t linkCount(const fs::path& name) override { return save_system::linkCount(path_ / name); }
    std::optional<std::string> read(const fs::path& name) override {
        const Handle in(CreateFileW((path_ / name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!in.isOpen()) return std::nullopt;
        return save_system::readAll(in.get());
    }
    void remove(const fs::path& name) override { DeleteFileW((path_ / name).c_str()); }
    // MOVEFILE_WRITE_THROUGH has made the names lasting.
    void flush() override {}
    void removeLeftovers() override {}
    // Under a file's name Windows has no FIFO or device (a device's own
    // name is refused before): find never says Other.
    WriteOutcome writeOther(const fs::path& /*name*/, std::string_view /*bytes*/) override {
        return failureOf(std::make_error_code(std::errc::not_supported));
    }

    std::unique_ptr<FileInPlace> openInPlace(const fs::path& name, WriteOutcome& failure) override {
        const fs::path file = path_ / name;
        HANDLE handle = INVALID_HANDLE_VALUE;
        DWORD error = 0;
        whileHeld([&] {
            handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) return Attempt::Done;
            error = GetLastError();
            return error == ERROR_SHARING_VIOLATION ? Attempt::Again : Attempt::Failed;
        });
        if (handle == INVALID_HANDLE_VALUE) {
            failure = win32Failure(error);
            return nullptr;
        }
        return std::make_unique<Win32FileInPlace>(handle);
    }

    Attempt createUnnamed(Access /*access*/, std::unique_ptr<NewFile>& /*made*/) override {
        return Attempt::Again;
    }
    // CREATE_NEW refuses a name that someone else holds; beside the file,
    // so that the move never crosses volumes.
    Attempt createNamed(const std::string& name, Access /*access*/, std::unique_ptr<NewFile>& made) override {
        const HANDLE handle = CreateFileW((path_ / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_FILE_EXISTS ? Attempt::Again : Attempt::Failed;
        made = std::make_unique<Win32NewFile>(handle, path_, name);
        return Attempt::Done;
    }

private:
    fs::path path_;
};

}  // namespace

WriteOutcome lastFailure(const char* /*fallback*/) { return win32Failure(GetLastError()); }

bool lastCallWasRefused() { return GetLastError() == ERROR_ACCESS_DENIED; }

std::optional<fs::path> fileSavedFor(const fs::path& target, WriteOutcome& refusal) {
    // Such a name opens the device itself: nothing is opened at all.
    if (isReservedByWindows(target.filename().u16string())) {
        refusal = failureOf(reservedByWindowsError());
        return std::nullopt;
    }
    std::error_code linkError;
    fs::path file = throughLinks(target, linkError);
    if (linkError) {
        refusal = failureOf(linkError);
        return std::nullopt;
    }
    return file;
}

std::unique_ptr<Folder> Folder::open(const fs::path& path, Opened& why) {
    std::error_code ignored;
    const fs::file_status status = fs::status(path, ignored);
    why = !fs::exists(status)         ? Opened::Missing
          : !fs::is_directory(status) ? Opened::NotAFolder
                                      : Opened::Yes;
    return why == Opened::Yes ? std::make_unique<Win32Folder>(path) : nullptr;
}

bool isOwnPlainFile(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

}  // namespace numvora::textio::save_system
