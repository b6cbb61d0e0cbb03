#include <random>
#include <string>
#include <system_error>

#include "tests/support/temporary_folder.h"

namespace numvora::testing_support {

// Windows has no mkdtemp: a random name is tried until a folder of that name
// is made, which fails where one is already there.
std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path path = parent / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(path)) return path;
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "no unique folder in " + parent.string());
}

}  // namespace numvora::testing_support
