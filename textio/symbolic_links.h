// Where a chain of symbolic links leads, for a save that must write the
// file at its end rather than replace a link.
#pragma once

#include <filesystem>
#include <system_error>

namespace numvora::textio {

// The file that a save onto path writes: the end of its chain of symbolic
// links, a relative link read from the link's own folder, as the system
// follows them.  A link to nothing leads to the file that the save creates.
inline std::filesystem::path throughLinks(const std::filesystem::path& path, std::error_code& error) {
    namespace fs = std::filesystem;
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

}  // namespace numvora::textio
