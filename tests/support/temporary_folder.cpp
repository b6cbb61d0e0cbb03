/*
 * Creates a uniquely named folder on construction and, on destruction, opens up its subfolders
 * before deleting the tree, ignoring errors because a destructor must not throw.
 */
#include "tests/support/temporary_folder.h"

#include <fstream>
#include <system_error>

namespace numvora::testing_support {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() : path_(makeUniqueFolder(fs::temp_directory_path(), "numvora-")) {}

TemporaryFolder::~TemporaryFolder() {
    clear();
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TemporaryFolder::clear() const {
    std::error_code ignored;
    // A folder that a test closed must be open again to be emptied.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
        // The iterator enters a folder only on its next step, so rights added here let it descend;
        // links are skipped, since permissions would change their target.
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    for (const auto& entry : fs::directory_iterator(path_, ignored)) fs::remove_all(entry.path(), ignored);
}

fs::path TemporaryFolder::write(const fs::path& name, std::string_view bytes) const {
    fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

}  // namespace numvora::testing_support
