// What the save flow needs from the file system, behind an interface so that
// tests can make any step fail.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "textio/atomic_write.h"

namespace numvora::ui {

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True also when the test itself fails: the caller then asks as if the
    // file existed.
    virtual bool exists(const std::filesystem::path& path) = 0;
    // Whether a new file can be created in folder.
    virtual bool canCreateFilesIn(const std::filesystem::path& folder) = 0;
    virtual textio::WriteOutcome write(const std::filesystem::path& path, std::string_view bytes) = 0;
    // The copies of old lists that unfinished saves left in folder.
    virtual std::vector<std::filesystem::path> unfinishedSaveCopies(const std::filesystem::path& folder) = 0;

protected:
    FileSystem() = default;
    FileSystem(const FileSystem&) = default;
    FileSystem& operator=(const FileSystem&) = default;
};

class RealFileSystem final : public FileSystem {
public:
    bool exists(const std::filesystem::path& path) override;
    bool canCreateFilesIn(const std::filesystem::path& folder) override;
    // Atomic where the folder allows it (a failed write leaves an existing
    // file as it was); see textio::writeFileAtomically.
    textio::WriteOutcome write(const std::filesystem::path& path, std::string_view bytes) override;
    std::vector<std::filesystem::path> unfinishedSaveCopies(const std::filesystem::path& folder) override;
};

}  // namespace numvora::ui
