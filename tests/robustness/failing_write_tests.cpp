// Saving a result list when the medium is full or the final rename fails:
// the file that was there survives unchanged, no temporary file is left,
// and the caller is told why.  Linux only: the full medium is a file size
// limit, and rename() is replaced for this program so that it can be made
// to fail after the temporary file was written.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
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

// The files this program creates through openat, with the permissions asked
// for: a new file's mode is what others may do with it while it is written.
struct CreatedFile {
    bool unnamed = false;  // O_TMPFILE
    mode_t mode = 0;
};
std::vector<CreatedFile> created;
bool refuseUnnamedFiles = false;  // as a file system without O_TMPFILE

int createdOrOpened(int (*real)(int, const char*, int, ...), int folder, const char* path, int flags,
                    mode_t mode) {
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (unnamed || (flags & O_CREAT) != 0) {
        created.push_back({unnamed, mode});
        if (unnamed && refuseUnnamedFiles) {
            errno = EOPNOTSUPP;
            return -1;
        }
    }
    return real(folder, path, flags, mode);
}

mode_t modeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    using OpenAt = int (*)(int, const char*, int, ...);
    static const auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    return createdOrOpened(real, folder, path, flags, mode);
}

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
    void TearDown() override {
        renameFailure = 0;
        refuseUnnamedFiles = false;
    }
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

TEST_F(FailingWrite, TheNewListIsOpenToNoOneElseUntilItTakesTheOldFilesPlace) {
    ASSERT_EQ(chmod(target().c_str(), 0640), 0);
    for (const bool unnamedRefused : {false, true}) {
        SCOPED_TRACE(unnamedRefused ? "a file system without unnamed files" : "unnamed files");
        refuseUnnamedFiles = unnamedRefused;
        created.clear();
        const WriteOutcome outcome = writeFileAtomically(target(), "new\r\n");
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        ASSERT_FALSE(created.empty());
        // Unnamed first, where the file system allows it: a save killed
        // while writing leaves nothing behind.
        EXPECT_TRUE(created.front().unnamed);
        for (const CreatedFile& file : created) EXPECT_EQ(file.mode, 0600U) << "readable by others meanwhile";
        struct stat facts {};
        ASSERT_EQ(stat(target().c_str(), &facts), 0);
        EXPECT_EQ(facts.st_mode & 07777, 0640U) << "then given the old file's permissions";
        EXPECT_EQ(targetBytes(), "new\r\n");
        EXPECT_EQ(names(), std::vector<fs::path>{"carriL.txt"});
    }
    // A file written in place keeps its old bytes in a copy beside it while
    // it is written, open to no one else either.
    fs::create_hard_link(target(), folder_ / "other name.txt");
    created.clear();
    const WriteOutcome outcome = writeFileAtomically(target(), "in place\r\n");
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    ASSERT_FALSE(created.empty());
    for (const CreatedFile& file : created) EXPECT_EQ(file.mode, 0600U);
    EXPECT_EQ(targetBytes(), "in place\r\n");
    std::vector<fs::path> after = names();
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<fs::path>{"carriL.txt", "other name.txt"})) << "the copy is gone";
}

}  // namespace
}  // namespace numvora::textio
