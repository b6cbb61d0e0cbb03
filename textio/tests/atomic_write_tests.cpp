// Saving where a temporary file beside the target does not simply fit: a
// name near the file system's limit, a symbolic link, a file whose folder
// cannot be written, a file that belongs to someone else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/acl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <csignal>
#include <cstring>
#endif

#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"
#include "textio/atomic_write.h"
#include "textio/reserved_names.h"
#include "textio/save_refusal.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

// Sorted because a directory iterator gives no fixed order. Names that begin with a dot are listed
// too, so a temporary file left behind shows up in the comparisons.
std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Longer than kNew, so that a write in place which forgot to truncate would leave a tail and fail
// the comparison with kNew.
const std::string kOld = "09012345678 \x81\xA8 KDDI and more than the new list holds\r\n";
const std::string kNew = "08012345678 \x81\xA8 KDDI\r\n";

using AtomicWrite = testing_support::FolderTest;

TEST_F(AtomicWrite, ANameAsLongAsTheFileSystemTakesIsSaved) {
    // 80 kanji and ".txt" are 244 bytes in UTF-8; the longest name is 255.
    std::u8string kanji;
    for (int i = 0; i < 80; ++i) kanji += u8"番";
    const fs::path names[] = {fs::path(kanji + u8".txt"), fs::path(std::string(251, 'a') + ".txt")};
    for (const fs::path& name : names) {
        SCOPED_TRACE(name.string().size());
        for (const bool replacing : {false, true}) {
            const fs::path target = folder_ / name;
            if (replacing) writeFileBytes(target, kOld);
            const WriteOutcome outcome = writeFileAtomically(target, kNew);
            ASSERT_TRUE(outcome.ok) << outcome.reason;
            EXPECT_EQ(fileBytes(target), kNew);
            EXPECT_EQ(entries(folder_), std::vector<fs::path>{name}) << "no temporary file is left";
            fs::remove(target);
        }
    }
}

// The path as this test reaches it: on Windows through \\?\, which takes
// any length; the runtime's folder listing does not.
fs::path reachable(const fs::path& path) {
#ifdef _WIN32
    return fs::path(L"\\\\?\\" + fs::absolute(path).make_preferred().wstring());
#else
    return path;
#endif
}

std::vector<fs::path> entriesOfAnyLength(const fs::path& folder) {
#ifdef _WIN32
    std::vector<fs::path> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((reachable(folder) / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {"(cannot be listed)"};
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.emplace_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
#else
    return entries(folder);
#endif
}

// Windows' old limit of 260 characters a path: a longer one (the manifest
// asks Windows for them) is saved, a new file and a replaced one, or refused
// with a reason that the save shows, never lost in silence or in a crash.
TEST_F(AtomicWrite, APathLongerThan260CharactersIsSavedOrRefusedWithAReason) {
    fs::path folder = folder_;
    while (folder.native().size() <= 260) folder /= std::string(50, 'd');
    const fs::path target = folder / "carriL.txt";
    std::error_code made;
    fs::create_directories(folder, made);
    for (const std::string& bytes : {kOld, kNew}) {
        const WriteOutcome outcome = writeFileAtomically(target, bytes);
        if (made) {
            EXPECT_FALSE(outcome.ok) << "the folder could not be made: " << made.message();
        }
        if (!outcome.ok) {
            EXPECT_FALSE(outcome.reason.empty());
            EXPECT_TRUE(outcome.error);
            continue;
        }
        EXPECT_EQ(fileBytes(target), bytes);
        EXPECT_EQ(entriesOfAnyLength(folder), std::vector<fs::path>{"carriL.txt"})
            << "no temporary file is left";
    }
    std::cout << "a path of " << target.native().size()
              << " characters: " << (fs::exists(target) ? "saved" : "refused") << "\n";
    // Removed from the inside out, so that the folder's own removal lists no
    // long path.
    std::error_code ignored;
    fs::remove(reachable(target), ignored);
    for (fs::path inner = folder; inner != folder_; inner = inner.parent_path())
        fs::remove(reachable(inner), ignored);
}

#ifndef _WIN32

// Runs write as the user nobody in a child process when this one is root,
// for whom every folder is writable; otherwise here.  No value when the
// identity cannot be taken (a container without that right).
std::optional<WriteOutcome> writeAsAnotherUser(const fs::path& folder,
                                               const std::function<WriteOutcome()>& write) {
    // Without root the permissions bind this process already, so the write runs here and the
    // result is never empty. Code in write that changes process state must therefore undo it.
    if (geteuid() != 0) return write();
    int channel[2];
    if (pipe(channel) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(channel[0]);
        constexpr gid_t kNobody = 65534;
        // The order matters: once setuid has given root up, the process may no longer change its
        // groups. The access check catches a parent folder closed to nobody, which would make the
        // write fail for a reason other than the one under test.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
            access(folder.c_str(), X_OK) != 0) {
            _exit(3);
        }
        const WriteOutcome outcome = write();
        // The outcome crosses the pipe as text: a digit for ok, the error number, then the reason,
        // which may itself hold spaces and so comes last.
        const std::string message =
            (outcome.ok ? "1 " : "0 ") + std::to_string(outcome.error.value()) + ' ' + outcome.reason;
        const bool sent =
            ::write(channel[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
        // _exit ends the child without running exit handlers or destructors, which belong to the
        // parent's test run; the temporary folder must outlive the child.
        _exit(sent ? 0 : 4);
    }
    // The parent gives up its own writing end first. While it stayed open, the read loop below
    // would never see the end of the pipe.
    close(channel[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n = 0; (n = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that could not take the identity (3), could not send its message (4) or was killed
    // by a signal has no outcome to tell, and the caller skips.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) return std::nullopt;
    // For "0 13 Permission denied" the search from position 2 finds the space at 4, so the number
    // is "13" and the reason starts at 5.
    std::size_t errorEnd = message.find(' ', 2);
    const int error = std::stoi(message.substr(2, errorEnd - 2));
    // Just the number was sent, so the category is rebuilt as the generic one, whose values are
    // errno's; comparisons with std::errc then work. Zero becomes an empty error code.
    return WriteOutcome{message[0] == '1', message.substr(errorEnd + 1),
                        error != 0 ? std::error_code(error, std::generic_category()) : std::error_code()};
}

// What identifies a file and who may use it. Equality includes the inode, so two equal values mean
// the same file with nothing changed, not merely a faithful replacement.
struct FileFacts {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const FileFacts&) const = default;
};

// GoogleTest finds this by its name and argument when a comparison fails; the mode is printed in
// octal, as chmod takes it.
void PrintTo(const FileFacts& f, std::ostream* out) {
    *out << "inode " << f.inode << ", owner " << f.owner << ':' << f.group << ", mode " << std::oct << f.mode
         << std::dec;
}

// Uses lstat, so a symbolic link is described itself and not the file it leads to. The check is an
// EXPECT because a GoogleTest ASSERT cannot return from a function that has a result.
FileFacts factsOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID
    // and sticky.
    return {st.st_ino, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

TEST_F(AtomicWrite, SavingOntoALinkReplacesItsTargetAndKeepsTheLink) {
    struct Case {
        const char* what;
        fs::path link;                         // saved onto, relative to the test's folder
        std::vector<fs::path> hops;            // further links, each pointing to the next
        std::vector<std::string> linkTargets;  // what link and each hop point to
    };
    const Case cases[] = {
        {"absolute link", "carriL.txt", {}, {"@/real/list.txt"}},
        {"relative link", "carriL.txt", {}, {"real/list.txt"}},
        {"relative link out of its folder", "sub/carriL.txt", {}, {"../real/list.txt"}},
        {"chain of links",
         "carriL.txt",
         {"real/hop.txt", "sub/hop.txt"},
         {"real/hop.txt", "../sub/hop.txt", "../real/list.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temporary_.clear();
        fs::create_directories(folder_ / "real");
        fs::create_directories(folder_ / "sub");
        const fs::path real = folder_ / "real" / "list.txt";
        writeFileBytes(real, kOld);
        fs::permissions(real, fs::perms(0640));
        const FileFacts before = factsOf(real);

        std::vector<fs::path> links{c.link};
        links.insert(links.end(), c.hops.begin(), c.hops.end());
        for (std::size_t i = 0; i < links.size(); ++i) {
            std::string pointsTo = c.linkTargets[i];
            if (pointsTo.starts_with('@')) pointsTo = folder_.string() + pointsTo.substr(1);
            fs::create_symlink(pointsTo, folder_ / links[i]);
        }

        const WriteOutcome outcome = writeFileAtomically(folder_ / c.link, kNew);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(fileBytes(real), kNew);
        for (const fs::path& link : links) EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
        const FileFacts after = factsOf(real);
        EXPECT_NE(after.inode, before.inode) << "replaced by a rename, not written in place";
        EXPECT_EQ(after.mode, before.mode);
        std::vector<fs::path> expected{"list.txt"};
        for (const fs::path& link : links) {
            if (link.parent_path() == "real") expected.push_back(link.filename());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries(folder_ / "real"), expected) << "no temporary file is left";
    }
}

// A missing target is no error: the file is created where the link points, and the link stays. A
// loop has no end to write to, so the save must fail and touch neither link.
TEST_F(AtomicWrite, ALinkToNothingCreatesItsTargetAndALoopFails) {
    fs::create_directories(folder_ / "real");
    fs::create_symlink("real/list.txt", folder_ / "dangling.txt");
    const WriteOutcome created = writeFileAtomically(folder_ / "dangling.txt", kNew);
    ASSERT_TRUE(created.ok) << created.reason;
    EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.txt"));
    EXPECT_EQ(fileBytes(folder_ / "real" / "list.txt"), kNew);

    // Each link names the other, so following them never reaches a file. The first may be made
    // before its target exists.
    fs::create_symlink("b.txt", folder_ / "a.txt");
    fs::create_symlink("a.txt", folder_ / "b.txt");
    const WriteOutcome looped = writeFileAtomically(folder_ / "a.txt", kNew);
    EXPECT_FALSE(looped.ok);
    EXPECT_EQ(looped.reason, std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
    EXPECT_TRUE(fs::is_symlink(folder_ / "a.txt"));
    EXPECT_TRUE(fs::is_symlink(folder_ / "b.txt"));
    EXPECT_EQ(entries(folder_), (std::vector<fs::path>{"a.txt", "b.txt", "dangling.txt", "real"}));
}

TEST_F(AtomicWrite, ReplacingAFileKeepsItsPermissionsAndOwner) {
    // Root may write a write-protected file, and saves it as any other.
    std::vector<fs::perms> modes{fs::perms(0604)};
    if (geteuid() == 0) modes.push_back(fs::perms(0444));
    for (const fs::perms mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        const fs::path target = folder_ / "carriL.txt";
        fs::remove(target);
        writeFileBytes(target, kOld);
        fs::permissions(target, mode);
        // Root's save of another user's file leaves it theirs.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
        }
        const FileFacts before = factsOf(target);

        const WriteOutcome outcome = writeFileAtomically(target, kNew);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(fileBytes(target), kNew);
        const FileFacts after = factsOf(target);
        EXPECT_NE(after.inode, before.inode) << "replaced by a rename";
        EXPECT_EQ(after, (FileFacts{after.inode, before.owner, before.group, before.mode}));
    }
}

// The folder's permissions are real: as root the writes run as the user
// nobody in a child process (the test is skipped only where that identity
// cannot be taken).
TEST_F(AtomicWrite, AWritableFileInAFolderThatCannotBeWrittenIsWrittenInPlace) {
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool folderWritable;
        std::optional<fs::perms> file;  // none: no file there yet
        bool saved;
        std::string reason;  // when not saved
    };
    const std::string denied = std::make_error_code(std::errc::permission_denied).message();
    const Case cases[] = {
        {"writable file, closed folder: in place", false, fs::perms(0666), true, {}},
        {"read-only file, closed folder", false, fs::perms(0444), false, denied},
        {"no file yet, closed folder", false, std::nullopt, false, denied},
        // Only the file's permissions can refuse it here, as >> would.
        {"read-only file, open folder", true, fs::perms(0444), false, denied},
        // Replaced by a new file, it would become the writer's own.
        {"someone else's writable file, open folder: in place", true, fs::perms(0666), true, {}},
    };
    for (const Case& c : cases) {
        // A writable file of another user needs root to make.
        if (!root && c.folderWritable && c.saved) continue;
        SCOPED_TRACE(c.what);
        temporary_.clear();
        const fs::path folder = folder_ / "closed";
        fs::create_directories(folder);
        const fs::path target = folder / "carriL.txt";
        if (c.file) {
            writeFileBytes(target, kOld);
            fs::permissions(target, *c.file);
        }
        fs::permissions(folder, c.folderWritable ? fs::perms(0777) : fs::perms(root ? 0755 : 0555));
        const std::optional<FileFacts> before =
            c.file ? std::optional<FileFacts>(factsOf(target)) : std::nullopt;

        const auto outcome = writeAsAnotherUser(folder, [&] { return writeFileAtomically(target, kNew); });
        if (!outcome) GTEST_SKIP() << "this process cannot write as another user";
        EXPECT_EQ(outcome->ok, c.saved) << outcome->reason;
        if (c.saved) {
            EXPECT_EQ(fileBytes(target), kNew) << "truncated to the new length";
            EXPECT_EQ(factsOf(target), *before) << "the same file, owner and permissions";
        } else {
            EXPECT_EQ(outcome->reason, c.reason);
            if (c.file) {
                EXPECT_EQ(fileBytes(target), kOld);
            }
        }
        fs::permissions(folder, fs::perms(0755));
        EXPECT_EQ(entries(folder), c.file ? std::vector<fs::path>{"carriL.txt"} : std::vector<fs::path>{});
    }
}

TEST_F(AtomicWrite, AFailedWriteInPlaceIsReportedAndLeavesTheOldFile) {
    const bool root = geteuid() == 0;
    const fs::path folder = folder_ / "closed";
    fs::create_directories(folder);
    const fs::path target = folder / "carriL.txt";
    writeFileBytes(target, kOld);
    fs::permissions(target, fs::perms(0666));
    fs::permissions(folder, fs::perms(root ? 0755 : 0555));

    // The file size limit fails the writes as a full medium would.
    const std::string large(std::size_t{1} << 20, 'x');
    const auto outcome = writeAsAnotherUser(folder, [&] {
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limited);
        WriteOutcome written = writeFileAtomically(target, large);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        return written;
    });
    if (!outcome) GTEST_SKIP() << "this process cannot write as another user";
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->reason, std::make_error_code(std::errc::file_too_large).message());
    EXPECT_EQ(outcome->error, std::errc::file_too_large);
    EXPECT_EQ(fileBytes(target), kOld) << "the old bytes are put back";
    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(entries(folder), std::vector<fs::path>{"carriL.txt"});
}

TEST_F(AtomicWrite, AFifoIsWrittenInPlaceNeverReplaced) {
    struct Case {
        const char* what;
        std::vector<std::string> links;  // saved onto the first; each leads to the next, the last to the FIFO
        bool reader;
        bool saved;
    };
    const Case cases[] = {
        {"a FIFO with a reader", {}, true, true},
        {"a FIFO through a chain of two links", {"first.txt", "second.txt"}, true, true},
        // Waiting for a reader would hang the save.
        {"a FIFO that nobody reads", {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temporary_.clear();
        fs::create_directories(folder_);
        const fs::path fifo = folder_ / "pipe";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        std::string pointsTo = "pipe";
        // Built from the end: second.txt is pointed at the pipe, then first.txt at second.txt, and
        // pointsTo is left holding first.txt, the name to save onto. Without links it stays
        // "pipe".
        for (auto link = c.links.rbegin(); link != c.links.rend(); ++link) {
            fs::create_symlink(pointsTo, folder_ / *link);
            pointsTo = *link;
        }
        const fs::path target = folder_ / pointsTo;
        // Read and write, so that opening it waits for no one.
        const int reader = c.reader ? open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
        ASSERT_EQ(reader >= 0, c.reader);

        const WriteOutcome outcome = writeFileAtomically(target, kNew);
        EXPECT_EQ(outcome.ok, c.saved) << outcome.reason;
        struct stat after {};
        ASSERT_EQ(lstat(fifo.c_str(), &after), 0);
        EXPECT_TRUE(S_ISFIFO(after.st_mode)) << "still the FIFO";
        if (c.reader) {
            // 16 bytes more than the list, so that surplus bytes from the save would be received
            // and seen. The list is short enough to wait in the pipe until it is read here.
            std::string received(kNew.size() + 16, '\0');
            const ssize_t count = read(reader, received.data(), received.size());
            // A failed read returns -1, which becomes an empty string and fails the comparison.
            received.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
            EXPECT_EQ(received, kNew) << "the reader gets the list";
            close(reader);
        } else {
            // This is the error that a non-blocking open for writing gives on a FIFO without a
            // reader.
            EXPECT_EQ(outcome.error, std::errc::no_such_device_or_address);
        }
        for (const std::string& link : c.links) EXPECT_TRUE(fs::is_symlink(folder_ / link)) << link;
        EXPECT_EQ(entries(folder_).size(), c.links.size() + 1) << "no temporary file is left";
    }
}

TEST_F(AtomicWrite, AFifoWhoseReaderLeavesIsAFailureNotTheEndOfTheProgram) {
    const fs::path fifo = folder_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A non-blocking open for reading succeeds before there is a writer. It must come before the
    // save, which would otherwise find no reader at all.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Takes a little of the list, then goes away while the rest is written.
    std::thread leaving([reader] {
        pollfd ready{reader, POLLIN, 0};
        // Waits for the first bytes, but 10 seconds at most, so that the thread ends and can be
        // joined even when the save writes nothing.
        poll(&ready, 1, 10000);
        char some[4096];
        [[maybe_unused]] const ssize_t taken = read(reader, some, sizeof some);
        close(reader);
    });
    // 1 MiB is more than a pipe holds by default, so the save is still writing when the reader
    // closes its end.
    const WriteOutcome outcome = writeFileAtomically(fifo, std::string(std::size_t{1} << 20, 'x'));
    // Joined before the checks, since destroying a thread that is still joinable ends the program.
    leaving.join();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, std::errc::broken_pipe) << outcome.reason;
    // A SIGPIPE that was blocked during the write would not have struck yet but would be pending
    // for this thread, and would end the program once unblocked.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE is left to end the program";
}

TEST_F(AtomicWrite, AFileWithMoreThanOneLinkIsWrittenInPlace) {
    const fs::path target = folder_ / "carriL.txt";
    const fs::path other = folder_ / "other name.txt";
    writeFileBytes(target, kOld);
    fs::create_hard_link(target, other);
    const FileFacts before = factsOf(target);

    const WriteOutcome outcome = writeFileAtomically(target, kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(target), kNew);
    EXPECT_EQ(fileBytes(other), kNew) << "every name shows the new list";
    EXPECT_EQ(factsOf(target), before) << "the same file";
    EXPECT_EQ(fs::hard_link_count(target), 2U);
}

// Cases that need what not every machine offers run as ctest tests of their
// own, so that a skip there shows as one.
class AtomicWriteWhereSupported : public AtomicWrite {};

TEST_F(AtomicWriteWhereSupported, ADeviceNodeIsWrittenInPlaceNeverReplaced) {
    // A node like /dev/null's, made here rather than touching the real one.
    const fs::path device = folder_ / "null";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device node can be made here (needs root): " << std::strerror(errno);
    // The save goes through a link, so the node must be recognised at the end of the link and not
    // by the name given.
    fs::create_symlink("null", folder_ / "carriL.txt");
    struct stat before {};
    ASSERT_EQ(lstat(device.c_str(), &before), 0);

    const WriteOutcome outcome = writeFileAtomically(folder_ / "carriL.txt", kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    struct stat after {};
    ASSERT_EQ(lstat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << "still the device";
    // The device numbers show that it is still the same device, the inode that the node was not
    // removed and made again.
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(entries(folder_), (std::vector<fs::path>{"carriL.txt", "null"}));
}

// Gives a text in the failing cases as well, so a lost ACL shows up as a plain difference between
// two strings. Both the ACL and its text are allocated by the library and released with acl_free.
std::string aclText(const fs::path& path) {
    const acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return "no ACL: " + std::string(std::strerror(errno));
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    std::string result = text != nullptr ? text : "unreadable";
    acl_free(text);
    acl_free(acl);
    return result;
}

// "none" stands for an attribute that cannot be read, including one longer than the 64 bytes of
// the buffer.
std::string attribute(const fs::path& path, const char* name) {
    char value[64];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size >= 0 ? std::string(value, static_cast<std::size_t>(size)) : "none";
}

TEST_F(AtomicWriteWhereSupported, AReplacedFileKeepsItsAclAndExtendedAttributes) {
    const fs::path target = folder_ / "carriL.txt";
    writeFileBytes(target, kOld);
    fs::permissions(target, fs::perms(0640));
    // A named user who may write, a group that may do nothing.
    const acl_t acl = acl_from_text("u::rw-,u:nobody:rw-,g::---,m::rw-,o::---");
    ASSERT_NE(acl, nullptr);
    const bool aclSet = acl_set_file(target.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    const int aclError = errno;
    acl_free(acl);
    if (!aclSet) GTEST_SKIP() << "this file system takes no ACL: " << std::strerror(aclError);
    if (setxattr(target.c_str(), "user.numvora.origin", "export", 6, 0) != 0)
        GTEST_SKIP() << "this file system takes no user attribute: " << std::strerror(errno);
    const std::string aclBefore = aclText(target);
    const FileFacts before = factsOf(target);

    const WriteOutcome outcome = writeFileAtomically(target, kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(target), kNew);
    EXPECT_EQ(aclText(target), aclBefore);
    EXPECT_EQ(attribute(target, "user.numvora.origin"), "export");
    const FileFacts after = factsOf(target);
    EXPECT_EQ(after, (FileFacts{after.inode, before.owner, before.group, before.mode}));
    EXPECT_EQ(entries(folder_), std::vector<fs::path>{"carriL.txt"});
}

// A tmpfs of a few pages, filled up, mounted for the test and gone after it.
class SmallFileSystem {
public:
    // Does not throw when the mount is refused: the caller asks mounted() and can skip, with
    // error() for the reason. The error number means something only in that case.
    explicit SmallFileSystem(const fs::path& where) : where_(where) {
        fs::create_directories(where_);
        mounted_ =
            mount("numvora-test", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0777") == 0;
        error_ = errno;
    }
    // The object owns the mount; a copy would unmount it a second time.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem() {
        // A lazy unmount: it takes the file system out of the tree even while something still has
        // a file open on it.
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    int error() const { return error_; }
    // Takes every free block.
    void fill() const {
        const int fd = open((where_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        const std::string block(4096, 'f');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        // A whole block may be refused while a few bytes still fit, so single bytes take up what
        // is left.
        while (write(fd, block.data(), 1) > 0) {
        }
        close(fd);
    }

private:
    fs::path where_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST_F(AtomicWriteWhereSupported, AFullDiskLeavesAFileWrittenInPlaceAsItWas) {
    std::string old;
    for (int i = 0; old.size() < 60000; ++i)
        old += "0901234" + std::to_string(1000 + i % 9000) + " \x81\xA8 KDDI\r\n";
    struct Case {
        const char* what;
        bool hardLink;  // otherwise: a closed folder, written as another user
        std::size_t newSize;
        bool saved;
    };
    const Case cases[] = {
        {"a longer list over a file with two links", true, 3 * old.size(), false},
        {"a longer list in a folder that cannot be written", false, 3 * old.size(), false},
        // In place, a shorter list needs no room that the old one lacked.
        {"a shorter list over a file with two links", true, old.size() / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temporary_.clear();
        const fs::path mountPoint = folder_ / "small";
        const SmallFileSystem small(mountPoint);
        if (!small.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << std::strerror(small.error());
        const fs::path folder = mountPoint / "lists";
        fs::create_directories(folder);
        const fs::path target = folder / "carriL.txt";
        writeFileBytes(target, old);
        fs::permissions(target, fs::perms(0666));
        if (c.hardLink) fs::create_hard_link(target, folder / "other name.txt");
        small.fill();
        fs::permissions(folder, c.hardLink ? fs::perms(0755) : fs::perms(0555));
        std::string bytes(c.newSize, 'n');

        const auto outcome =
            c.hardLink ? std::optional<WriteOutcome>(writeFileAtomically(target, bytes))
                       : writeAsAnotherUser(folder, [&] { return writeFileAtomically(target, bytes); });
        if (!outcome) GTEST_SKIP() << "this process cannot write as another user";
        EXPECT_EQ(outcome->ok, c.saved) << outcome->reason;
        if (c.saved) {
            EXPECT_EQ(fileBytes(target), bytes);
        } else {
            EXPECT_EQ(outcome->error, std::errc::no_space_on_device);
            EXPECT_EQ(outcome->reason, std::make_error_code(std::errc::no_space_on_device).message());
            EXPECT_TRUE(fileBytes(target) == old) << "the old list, byte for byte";
        }
        fs::permissions(folder, fs::perms(0755));
        EXPECT_EQ(entries(folder).size(), c.hardLink ? 2U : 1U) << "no temporary file is left";
    }
}

// A link that someone else planted in a folder that everyone may write (as
// /tmp) does not lead the save into a file of the saver's: links are
// followed as the system's guard for such folders follows them, whatever
// this machine's setting.  Making other users' links needs root.
TEST_F(AtomicWriteWhereSupported, ALinkPlantedInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "links of other users can be made only by root";
    constexpr uid_t kNobody = 65534;
    constexpr uid_t kDaemon = 1;
    struct Case {
        const char* what;
        bool sticky;
        uid_t folderOwner;
        uid_t linkOwner;
        bool asNobody;  // else as root
        bool followed;
    };
    const Case cases[] = {
        {"root, sticky folder, another user's link", true, 0, kNobody, false, false},
        {"root, sticky folder, its own link", true, 0, 0, false, true},
        {"root, sticky folder of a user, that user's link", true, kNobody, kNobody, false, true},
        {"root, open folder that is not sticky, another user's link", false, 0, kNobody, false, true},
        {"a user, sticky folder, another user's link", true, 0, kDaemon, true, false},
        {"a user, sticky folder, the folder owner's link", true, 0, 0, true, true},
        {"a user, sticky folder, its own link", true, 0, kNobody, true, true},
    };
    const std::string refused = std::error_code(SaveRefusal::LinkPlantedByAnotherUser).message();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        temporary_.clear();
        const fs::path shared = folder_ / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.sticky ? 01777 : 0777), 0);
        // The saver's own file, open to no one else.
        const fs::path victim = folder_ / "victim.txt";
        writeFileBytes(victim, kOld);
        const uid_t saver = c.asNobody ? kNobody : 0;
        ASSERT_EQ(chown(victim.c_str(), saver, saver), 0);
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        const fs::path link = shared / "out.txt";
        fs::create_symlink(victim, link);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        const auto save = [&] { return writeFileAtomically(link, kNew); };
        const std::optional<WriteOutcome> outcome = c.asNobody ? writeAsAnotherUser(shared, save) : save();
        if (!outcome) GTEST_SKIP() << "this process cannot write as another user";
        EXPECT_EQ(outcome->ok, c.followed) << outcome->reason;
        if (!c.followed) {
            EXPECT_EQ(outcome->reason, refused);
        }
        EXPECT_EQ(fileBytes(victim), c.followed ? kNew : kOld);
        EXPECT_EQ(factsOf(victim).mode, 0600U);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << "the link stays a link";
        EXPECT_EQ(entries(shared), std::vector<fs::path>{"out.txt"});
    }
}

TEST_F(AtomicWrite, TemporaryFilesThatKilledSavesLeftAreRemovedOnceADayOld) {
    const bool root = geteuid() == 0;
    struct Leftover {
        const char* name;
        long ageInHours;
        bool someoneElses;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".numvora-0000abcd.tmp", 48, false, true},
        {".numvora-0000abce.tmp", 1, false, false},   // a save may be writing it now
        {".numvora-0000abcf.tmp", 48, true, false},   // another user's
        {".numvora-notmine0.tmp", 48, false, false},  // not of this kind
        {".numvora-0000abcd.old", 48, false, false},  // an old list kept for the user
        {"notes.tmp", 48, false, false},
    };
    std::vector<fs::path> kept{"carriL.txt"};
    for (const Leftover& leftover : leftovers) {
        if (leftover.someoneElses && !root) continue;
        const fs::path path = folder_ / leftover.name;
        writeFileBytes(path, "half a list");
        if (leftover.someoneElses) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        const timespec when[2] = {{std::time(nullptr) - leftover.ageInHours * 3600, 0},
                                  {std::time(nullptr) - leftover.ageInHours * 3600, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, 0), 0);
        if (!leftover.removed) kept.emplace_back(leftover.name);
    }
    std::sort(kept.begin(), kept.end());

    const WriteOutcome outcome = writeFileAtomically(folder_ / "carriL.txt", kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(entries(folder_), kept);
}

// Two saves of one file written in place never mix: each holds the file
// for its whole write, and a save that finds it held waits a little, then
// gives up with its reason.
TEST_F(AtomicWrite, AFileWrittenInPlaceTakesOneSaveAtATime) {
    const fs::path target = folder_ / "carriL.txt";
    writeFileBytes(target, kOld);
    fs::create_hard_link(target, folder_ / "other name.txt");

    // Another save that holds the file and does not finish.
    const int holder = open(target.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
    WriteOutcome outcome = writeFileAtomically(target, kNew);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, SaveRefusal::HeldByAnotherSave) << outcome.reason;
    EXPECT_EQ(fileBytes(target), kOld);

    // One that finishes while the save waits: the save goes on after it.
    std::thread finishing([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(holder);
    });
    outcome = writeFileAtomically(target, kNew);
    finishing.join();
    EXPECT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(target), kNew);

    // Saves at the same moment: each list is written whole, one after the other.
    const std::string first(std::size_t{3} << 20, 'a');
    const std::string second(std::size_t{1} << 20, 'b');
    for (int round = 0; round < 5; ++round) {
        WriteOutcome firstOutcome;
        WriteOutcome secondOutcome;
        std::thread one([&] { firstOutcome = writeFileAtomically(target, first); });
        std::thread two([&] { secondOutcome = writeFileAtomically(target, second); });
        one.join();
        two.join();
        EXPECT_TRUE(firstOutcome.ok) << firstOutcome.reason;
        EXPECT_TRUE(secondOutcome.ok) << secondOutcome.reason;
        const std::string bytes = fileBytes(target);
        EXPECT_TRUE(bytes == first || bytes == second) << "a mix of " << bytes.size() << " bytes";
    }
    EXPECT_EQ(entries(folder_), (std::vector<fs::path>{"carriL.txt", "other name.txt"}));
}

#endif  // links, owners, permissions, special files and ACLs: POSIX only

#ifdef _WIN32

// When the query fails, the time returned is zero and the EXPECT has already marked the test as
// failed.
FILETIME creationTime(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) << path;
    return data.ftCreationTime;
}

TEST_F(AtomicWrite, ReplacingAFileKeepsItsHiddenAttributeAndCreationTime) {
    const fs::path target = folder_ / "carriL.txt";
    writeFileBytes(target, kOld);
    {
        // Created in 2001, long before the save.
        HANDLE file = CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME longAgo{0xC89DC000, 0x01C07385};
        EXPECT_TRUE(SetFileTime(file, &longAgo, nullptr, nullptr));
        CloseHandle(file);
    }
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const FILETIME created = creationTime(target);
    // Wine on Linux reports the inode's birth, which nothing can set.
    const bool creationTimeSettable =
        created.dwLowDateTime == 0xC89DC000 && created.dwHighDateTime == 0x01C07385;

    const WriteOutcome outcome = writeFileAtomically(target, kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(target), kNew);
    EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U) << "still hidden";
    if (creationTimeSettable) {
        const FILETIME after = creationTime(target);
        EXPECT_EQ(after.dwLowDateTime, created.dwLowDateTime);
        EXPECT_EQ(after.dwHighDateTime, created.dwHighDateTime);
    } else {
        std::cout << "the creation time is not compared: this file system sets none\n";
    }
    EXPECT_EQ(entries(folder_), std::vector<fs::path>{"carriL.txt"}) << "no temporary file is left";
}

TEST_F(AtomicWrite, AFileAnotherProgramHoldsOpenIsNotSavedAndTheSystemSaysWhy) {
    const fs::path target = folder_ / "carriL.txt";
    writeFileBytes(target, kOld);
    // Held as an editor or a spreadsheet holds a file: shared with no one.
    HANDLE held =
        CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const WriteOutcome outcome = writeFileAtomically(target, kNew);
    CloseHandle(held);

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    wchar_t expected[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        ERROR_SHARING_VIOLATION, 0, expected, 512, nullptr);
    ASSERT_GT(length, 0U);
    std::wstring message(expected, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    EXPECT_EQ(fs::path(std::u8string(outcome.reason.begin(), outcome.reason.end())).wstring(), message)
        << "the system's own message, not an errno's";
    EXPECT_EQ(fileBytes(target), kOld);
    EXPECT_EQ(entries(folder_), std::vector<fs::path>{"carriL.txt"}) << "no temporary file is left";
}

// A device name would write to the device (NUL swallows the list, CON
// shows it): the save refuses it before it opens anything.
TEST_F(AtomicWrite, ANameWindowsKeepsForADeviceIsRefusedAndNothingIsWritten) {
    for (const char* name : {"CON", "nul.txt", "Com1", "aux.txt.txt", "LPT9 .txt", "PRN."}) {
        SCOPED_TRACE(name);
        const WriteOutcome outcome = writeFileAtomically(folder_ / name, kNew);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, reservedByWindowsError());
        EXPECT_FALSE(outcome.reason.empty());
        EXPECT_TRUE(entries(folder_).empty()) << "no temporary file is left";
    }
}

// A file with several names is written in place, so that every name shows
// the new list; meanwhile the share mode keeps every other writer out, and
// a save that finds another writer waits a little for it.
TEST_F(AtomicWrite, AFileWithMoreThanOneNameIsWrittenInPlaceOneWriterAtATime) {
    const fs::path target = folder_ / "carriL.txt";
    const fs::path other = folder_ / "other name.txt";
    writeFileBytes(target, kOld);
    ASSERT_TRUE(CreateHardLinkW(other.c_str(), target.c_str(), nullptr));
    WriteOutcome outcome = writeFileAtomically(target, kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(target), kNew);
    EXPECT_EQ(fileBytes(other), kNew) << "every name shows the new list";
    EXPECT_EQ(entries(folder_), (std::vector<fs::path>{"carriL.txt", "other name.txt"})) << "no copy is left";

    // Another writer that holds the file and does not let go.
    HANDLE writer = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    outcome = writeFileAtomically(target, kOld);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()))
        << outcome.reason;
    EXPECT_EQ(fileBytes(other), kNew);
    // One that lets go while the save waits: the save goes on after it.
    std::thread finishing([writer] {
        Sleep(300);
        CloseHandle(writer);
    });
    outcome = writeFileAtomically(target, kOld);
    finishing.join();
    EXPECT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(other), kOld);
}

// The old list that a save killed halfway kept beside a file written in
// place is named by the next save and left for the user.
TEST_F(AtomicWrite, AnUnfinishedSavesCopyOfTheOldListIsNamedAndLeft) {
    const fs::path target = folder_ / "carriL.txt";
    writeFileBytes(target, "the first half of a list");
    ASSERT_TRUE(CreateHardLinkW((folder_ / "other name.txt").c_str(), target.c_str(), nullptr));
    HANDLE file = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION facts{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &facts));
    CloseHandle(file);
    wchar_t name[48];
    swprintf(name, 48, L".numvora-%016llx.old",
             (static_cast<unsigned long long>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow);
    const fs::path copy = folder_ / name;
    writeFileBytes(copy, kOld);

    const WriteOutcome outcome = writeFileAtomically(target, kNew);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(outcome.earlierCopy, copy);
    EXPECT_EQ(fileBytes(copy), kOld) << "left for the user";
    EXPECT_EQ(fileBytes(target), kNew);
    EXPECT_EQ(unfinishedSaveCopiesIn(folder_), std::vector<fs::path>{copy});
}

#endif  // Windows

}  // namespace
}  // namespace numvora::textio
