// Saving a result list when the medium is full or the final rename fails:
// the file that was there survives unchanged, no temporary file is left,
// and the caller is told why.  Linux only: the full medium is a file size
// limit, and rename() is replaced for this program so that it can be made
// to fail after the temporary file was written.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temporary_folder.h"
#include "textio/atomic_write.h"

namespace {

int renameFailure = 0;  // the errno that rename() fails with; 0: it works
bool renameCalled = false;

}  // namespace

// Every rename of this program comes here, std::filesystem::rename and the
// save's renameat within its folder too.  (The C library declares them with
// reserved parameter names, which these definitions cannot repeat.)
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int rename(const char* from, const char* to) {
    renameCalled = true;
    if (renameFailure != 0) {
        errno = renameFailure;
        return -1;
    }
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    renameCalled = true;
    if (renameFailure != 0) {
        errno = renameFailure;
        return -1;
    }
    using Rename = int (*)(int, const char*, int, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "renameat"));
    return real(fromFolder, from, toFolder, to);
}

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;

class FailingWrite : public testing_support::FolderTest {
protected:
    void SetUp() override { std::ofstream(target(), std::ios::binary) << kOld; }
    void TearDown() override { renameFailure = 0; }
    fs::path target() const { return folder_ / "carriL.txt"; }
    std::string targetBytes() const {
        std::ifstream in(target(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<fs::path> names() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder_)) out.push_back(entry.path().filename());
        return out;
    }
    static constexpr const char* kOld = "09012345678 \x81\xA8 KDDI\r\n";
};

// Enough to fill any buffer, so that the writes themselves meet the limit.
const std::string kLargeList(std::size_t{1} << 20, 'x');

TEST_F(FailingWrite, AFullMediumKeepsTheOldFileAndLeavesNoTemporary) {
    // The file size limit makes every write past 4 KiB fail as a full disk
    // would, root or not; without the signal ignored it would end the test.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const WriteOutcome outcome = writeFileAtomically(target(), kLargeList);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "File too large");
    EXPECT_EQ(targetBytes(), kOld);
    EXPECT_EQ(names(), std::vector<fs::path>{"carriL.txt"});
}

TEST_F(FailingWrite, AFailedRenameKeepsTheOldFileAndRemovesTheTemporary) {
    for (const int error : {EXDEV, EACCES, EIO}) {
        SCOPED_TRACE(error);
        renameFailure = error;
        renameCalled = false;
        const WriteOutcome outcome = writeFileAtomically(target(), kLargeList);
        EXPECT_TRUE(renameCalled) << "the temporary file was written and its rename tried";
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.reason, std::generic_category().message(error));
        EXPECT_EQ(targetBytes(), kOld);
        EXPECT_EQ(names(), std::vector<fs::path>{"carriL.txt"});
    }
    // And once rename works again, so does the save.
    renameFailure = 0;
    const WriteOutcome outcome = writeFileAtomically(target(), "new\r\n");
    EXPECT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(targetBytes(), "new\r\n");
    EXPECT_EQ(names(), std::vector<fs::path>{"carriL.txt"});
}

}  // namespace
}  // namespace numvora::textio
