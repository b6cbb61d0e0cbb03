/*
 * Makes the folder with mkdtemp, which fills in the X's of name in place, and throws its errno on
 * failure.
 */
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "tests/support/temporary_folder.h"

namespace numvora::testing_support {

std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::string name = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
    }
    // mkdtemp gives mode 0700, which shuts other users out.
    std::filesystem::permissions(name, std::filesystem::perms(0755));
    return name;
}

}  // namespace numvora::testing_support
