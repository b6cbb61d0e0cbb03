// A file system for window tests that touches no disk: it knows the names it
// is told exist, and keeps what is written.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/result_list/file_system.h"

namespace numvora::ui {

class FakeFileSystem final : public FileSystem {
public:
    std::set<std::filesystem::path> existing;
    std::set<std::filesystem::path> writableFolders;
    std::map<std::filesystem::path, std::string> written;

    bool exists(const std::filesystem::path& path) override { return existing.contains(path); }
    bool canCreateFilesIn(const std::filesystem::path& folder) override {
        return writableFolders.contains(folder);
    }
    textio::WriteOutcome write(const std::filesystem::path& path, std::string_view bytes) override {
        written[path] = std::string(bytes);
        existing.insert(path);
        return {true, {}, {}};
    }
    std::vector<std::filesystem::path> unfinishedSaveCopies(const std::filesystem::path&) override {
        return {};
    }
};

}  // namespace numvora::ui
