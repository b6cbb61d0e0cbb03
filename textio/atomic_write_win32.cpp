#include "textio/atomic_write.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <windows.h>

#include "textio/reserved_names.h"
#include "textio/save_names.h"
#include "textio/symbolic_links.h"
#include "textio/temporary_file.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;

std::string utf8(const wchar_t* text, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

std::string utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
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

WriteOutcome failure(std::errc error, std::string reason) {
    return WriteOutcome{false, std::move(reason), std::make_error_code(error)};
}

WriteOutcome success() { return WriteOutcome{true, {}, {}}; }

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

fs::path temporaryPathIn(const fs::path& folder, unsigned salt) { return folder / temporaryName(salt); }

// Opens the file to be written in place, shared with readers only: the
// share mode keeps every other writer (another save too) out for as long
// as it is open.  A file that another writer holds is waited for a little.
HANDLE openForWritingInPlace(const fs::path& file) {
    constexpr int kTries = 40;
    constexpr DWORD kPauseMilliseconds = 50;
    for (int tries = 1;; ++tries) {
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || tries == kTries)
            return handle;
        Sleep(kPauseMilliseconds);
    }
}

// The old bytes of a file written in place, kept on disk beside it (flushed)
// while the new ones are written, so that a crash halfway leaves them
// there.  Named by the file's index, which a write in place keeps, so that
// the next save of the same file finds them; written under a temporary name
// and renamed once whole.
class KeptCopy {
public:
    KeptCopy(const fs::path& folder, HANDLE file, std::string_view old) {
        BY_HANDLE_FILE_INFORMATION facts{};
        if (!GetFileInformationByHandle(file, &facts)) return;
        const fs::path copy =
            folder / keptCopyName((std::uint64_t{facts.nFileIndexHigh} << 32) | facts.nFileIndexLow);
        if (GetFileAttributesW(copy.c_str()) != INVALID_FILE_ATTRIBUTES) {
            // What the file holds now is kept anyway; any other bytes are an
            // unfinished save's old list, left for the user.
            if (holds(copy, old)) {
                DeleteFileW(copy.c_str());
            } else {
                earlier_ = copy;
                return;
            }
        }
        if (old.empty()) return;
        std::random_device randomSource;
        const fs::path temporary = temporaryPathIn(folder, randomSource());
        Handle out(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out.isOpen()) return;  // no copy (a folder closed to new files): the write goes on as before
        TemporaryFile named(temporary);
        if (!writeAll(out.get(), old) || !FlushFileBuffers(out.get()) || !out.close()) return;
        if (!MoveFileExW(temporary.c_str(), copy.c_str(), MOVEFILE_WRITE_THROUGH)) return;
        named.commit();
        path_ = copy;
    }
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;
    ~KeptCopy() = default;  // a copy not released stays: it may be all that is left of the old list

    // Removes the copy, once the file holds whole bytes again.
    void release() {
        if (!path_.empty()) DeleteFileW(path_.c_str());
        path_.clear();
    }
    const fs::path& path() const { return path_; }
    const fs::path& earlier() const { return earlier_; }

private:
    static bool holds(const fs::path& copy, std::string_view bytes) {
        Handle in(CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!in.isOpen()) return false;
        const std::optional<std::string> held = readAll(in.get());
        return held && *held == bytes;
    }

    fs::path path_;
    fs::path earlier_;
};

// Writes the file in place, the same file with its ACL, attributes and
// links; the old bytes are kept, in memory and beside it on disk, so that a
// write that fails halfway puts them back and a crash leaves them there.
WriteOutcome writeInPlace(const fs::path& file, std::string_view bytes) {
    Handle out(openForWritingInPlace(file));
    if (!out.isOpen()) return win32Failure(GetLastError());
    const std::optional<std::string> old = readAll(out.get());
    if (!old) return win32Failure(GetLastError());
    KeptCopy copy(file.has_parent_path() ? file.parent_path() : fs::path(L"."), out.get(), *old);
    const auto finished = [&](WriteOutcome outcome) {
        outcome.earlierCopy = copy.earlier();
        return outcome;
    };
    const auto putBack = [&](DWORD error) {
        WriteOutcome outcome = win32Failure(error);
        if (seekToStart(out.get()) && writeAll(out.get(), *old) && SetEndOfFile(out.get()) &&
            FlushFileBuffers(out.get())) {
            copy.release();
        } else if (!copy.path().empty()) {
            outcome.reason += "; the old bytes are kept in " + utf8Name(copy.path());
        }
        return finished(std::move(outcome));
    };
    if (!seekToStart(out.get()) || !writeAll(out.get(), bytes) || !SetEndOfFile(out.get()) ||
        !FlushFileBuffers(out.get())) {
        return putBack(GetLastError());
    }
    copy.release();
    if (!out.close()) return finished(win32Failure(GetLastError()));
    return finished(success());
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

}  // namespace

WriteOutcome writeFileAtomically(const fs::path& target, std::string_view bytes) {
    // Such a name opens the device itself: nothing is opened at all.
    if (isReservedByWindows(target.filename().u16string()))
        return WriteOutcome{false, reservedByWindowsError().message(), reservedByWindowsError()};
    std::error_code ec;
    const fs::path file = throughLinks(target, ec);
    if (ec) return WriteOutcome{false, ec.message(), ec};
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus))
        return failure(std::errc::no_such_file_or_directory,
                       "the folder " + utf8Name(folder) + " does not exist");
    if (!fs::is_directory(folderStatus))
        return failure(std::errc::not_a_directory, utf8Name(folder) + " is not a folder");

    const DWORD attributes = GetFileAttributesW(file.c_str());
    const bool existing = attributes != INVALID_FILE_ATTRIBUTES;
    if (!existing && GetLastError() != ERROR_FILE_NOT_FOUND) return win32Failure(GetLastError());
    if (existing && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return failure(std::errc::is_a_directory, std::make_error_code(std::errc::is_a_directory).message());
    // A read-only file is not replaced, as it could not be written.
    if (existing && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return win32Failure(ERROR_ACCESS_DENIED);
    // Replacing one name would part it from the others.
    if (existing && linkCount(file) > 1) return writeInPlace(file, bytes);

    // A fresh name beside the file, so that the move never crosses volumes;
    // CREATE_NEW refuses a name that someone else holds.
    std::random_device randomSource;
    fs::path temporaryPath;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD createError = 0;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporaryPath = temporaryPathIn(folder, randomSource());
        created = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        createError = created == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (created == INVALID_HANDLE_VALUE && createError != ERROR_FILE_EXISTS) break;
    }
    Handle out(created);
    if (!out.isOpen()) {
        // No right to the folder; the file itself may still be writable.
        if (createError == ERROR_ACCESS_DENIED && existing) return writeInPlace(file, bytes);
        return win32Failure(createError);
    }
    TemporaryFile temporary(temporaryPath);
    if (existing) copyCreationTime(file, out.get());
    if (!writeAll(out.get(), bytes) || !FlushFileBuffers(out.get())) return win32Failure(GetLastError());
    if (!out.close()) return win32Failure(GetLastError());

    if (!existing) {
        if (!MoveFileExW(temporary.path().c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH))
            return win32Failure(GetLastError());
        temporary.commit();
        return success();
    }
    // A file that another program holds is said to be so before anything
    // moves (ReplaceFileW would say only that it could not remove it).
    if (const DWORD held = whyNotReplaceable(file); held != 0) return win32Failure(held);
    // The replaced file's ACL, attributes (hidden, ...) and creation time
    // stay; a rename would give the list the new file's.  The attributes are
    // handed on first as well, for a ReplaceFileW that keeps only the ACL.
    if ((attributes & kKeptAttributes) != 0)
        SetFileAttributesW(temporary.path().c_str(), attributes & kKeptAttributes);
    if (!ReplaceFileW(file.c_str(), temporary.path().c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // The old file is gone already: the new one must take its name.
            if (!MoveFileExW(temporary.path().c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH))
                return win32Failure(GetLastError());
            temporary.commit();
            return success();
        }
        const DWORD why = error == ERROR_UNABLE_TO_REMOVE_REPLACED ? whyNotReplaceable(file) : 0;
        return win32Failure(why != 0 ? why : error);
    }
    temporary.commit();
    return success();
}

std::vector<fs::path> unfinishedSaveCopiesIn(const fs::path& folder) {
    std::vector<fs::path> copies;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (isKeptCopyName(utf8Name(entry->path().filename())) && entry->is_regular_file(error))
            copies.push_back(entry->path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace numvora::textio
