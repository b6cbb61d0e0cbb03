// A folder of a test's own under the system's temporary folder ($TMPDIR,
// TEMP on Windows), made afresh with a unique name, so that runs side by
// side on one machine never share one; it goes with everything in it when
// the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace numvora::testing_support {

class TemporaryFolder {
public:
    TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    const std::filesystem::path& path() const { return path_; }
    // Removes everything in the folder, which stays.
    void clear() const;
    // Writes bytes as the file name in the folder; its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// Makes a new, empty folder whose name starts with prefix in parent, which
// others may enter and read, as a folder made under the usual umask: a test
// that runs a child process as another user reaches its files.
std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent, const std::string& prefix);

// A test with a temporary folder, folder_.
class FolderTest : public ::testing::Test {
protected:
    // The path of a file written in the folder, as the command's argument.
    std::string write(const std::string& name, std::string_view bytes) const {
        return temporary_.write(name, bytes).string();
    }

    TemporaryFolder temporary_;
    const std::filesystem::path folder_ = temporary_.path();
};

}  // namespace numvora::testing_support
