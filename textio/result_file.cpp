#include "textio/result_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <system_error>

#include "textio/describe.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;

WriteOutcome failure(std::string reason) { return WriteOutcome{false, std::move(reason)}; }

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Creates a new file in binary mode; fails rather than open one that exists.
std::FILE* createExclusively(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

bool flushToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// Makes the rename itself durable.  Best effort: the data are already safe
// in the file, and not every file system lets a folder be synced.
void flushFolderToDisk([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
#endif
}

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

fs::path temporaryPathBeside(const fs::path& folder, const fs::path& target, unsigned salt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", salt);
    fs::path name(".");
    name += target.filename();
    name += suffix;
    return folder / name;
}

std::string utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

WriteOutcome writeFileAtomically(const fs::path& target, std::string_view bytes) {
    std::error_code ec;
    if (fs::is_directory(target, ec))
        return failure(std::make_error_code(std::errc::is_a_directory).message());
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const fs::file_status folderStatus = fs::status(folder, ec);
    if (!fs::exists(folderStatus)) return failure("the folder " + utf8Name(folder) + " does not exist");
    if (!fs::is_directory(folderStatus)) return failure(utf8Name(folder) + " is not a folder");

    // A fresh name beside the target, so that the rename never crosses file
    // systems; "x" mode refuses a name that someone else holds.
    std::random_device randomSource;
    std::FILE* raw = nullptr;
    fs::path temporaryPath;
    int openError = 0;
    for (int attempt = 0; attempt < 16 && raw == nullptr; ++attempt) {
        temporaryPath = temporaryPathBeside(folder, target, randomSource());
        errno = 0;
        raw = createExclusively(temporaryPath);
        openError = errno;
        if (raw == nullptr && openError != EEXIST) break;
    }
    if (raw == nullptr) return failure(errnoReason(openError, "a temporary file cannot be created"));
    TemporaryFile temporary(temporaryPath);
    FileHandle file(raw);

    // fwrite may write less than asked without any error flag on some
    // systems, so the count decides.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return failure(errnoReason(errno, "not every byte could be written"));
    }
    errno = 0;
    if (std::fflush(file.get()) != 0) return failure(errnoReason(errno, "the data could not be written"));
    errno = 0;
    if (!flushToDisk(file.get())) return failure(errnoReason(errno, "the data could not be written to disk"));
    errno = 0;
    if (std::fclose(file.release()) != 0) return failure(errnoReason(errno, "the file could not be closed"));

    // Keep the permissions of a file that is replaced.
    const fs::file_status targetStatus = fs::status(target, ec);
    if (!ec && fs::exists(targetStatus)) fs::permissions(temporary.path(), targetStatus.permissions(), ec);

    fs::rename(temporary.path(), target, ec);
    if (ec) return failure(ec.message());
    temporary.commit();
    flushFolderToDisk(folder);
    return WriteOutcome{true, {}};
}

ReplacedCharacters encodeResultLinesReplacing(std::span<const std::u16string> lines, Cp932Codec& codec,
                                              std::string& out) {
    out.clear();
    std::size_t total = 0;
    for (const auto& line : lines) total += line.size() + 2;
    out.reserve(total * 2);
    ReplacedCharacters replaced;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto first = encodeReplacingUnholdable(codec, lines[i], out, &replaced.count);
        if (first && replaced.first.empty()) {
            replaced.first = "line " + std::to_string(i + 1) + " holds the character " +
                             codePointName(first->character) + ", which code page 932 cannot hold";
        }
        out.append("\r\n");
    }
    return replaced;
}

WriteOutcome encodeResultLines(std::span<const std::u16string> lines, Cp932Codec& codec, std::string& out) {
    const ReplacedCharacters replaced = encodeResultLinesReplacing(lines, codec, out);
    if (replaced.count > 0) return failure(replaced.first);
    return WriteOutcome{true, {}};
}

WriteOutcome saveResultLines(const fs::path& target, std::span<const std::u16string> lines,
                             Cp932Codec& codec) {
    std::string bytes;
    if (WriteOutcome encoded = encodeResultLines(lines, codec, bytes); !encoded.ok) return encoded;
    return writeFileAtomically(target, bytes);
}

}  // namespace numvora::textio
