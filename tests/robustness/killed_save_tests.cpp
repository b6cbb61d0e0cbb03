// A save killed at any moment (SIGKILL, as a crash leaves it) leaves the old
// list or the new one whole: a replaced file is the old one until the new
// one, synced, takes its name; a file written in place has its old bytes
// in a synced copy beside it while it is written, and the next save names
// that copy.  Each save runs in a child process that is killed at a random
// moment of it, round after round.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"
#include "textio/atomic_write.h"

namespace {

bool piecemealWrites = false;  // in the child that saves

}  // namespace

// In the saving child, every write goes in small pieces a moment apart (a
// short write, which the save goes on from), so that a kill lands inside a
// write about as often as between the writes.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    using Write = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "pwrite"));
    if (piecemealWrites) {
        constexpr size_t kPiece = size_t{64} * 1024;
        count = std::min(count, kPiece);
        usleep(200);
    }
    return real(fd, bytes, count, offset);
}

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using Clock = std::chrono::steady_clock;

// Lists of many lines, of different lengths, so that a mix shows.
std::string list(char digit, std::size_t lines) {
    std::string line(11, digit);
    line.front() = '0';
    line.append(" \x81\xA8 KDDI\r\n");
    std::string bytes;
    for (std::size_t i = 0; i < lines; ++i) bytes += line;
    return bytes;
}

const std::string kOld = list('1', 300'000);
const std::string kNew = list('2', 200'000);

std::vector<fs::path> entriesEndingIn(const fs::path& folder, const std::string& ending) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".numvora-") && name.ends_with(ending)) found.push_back(entry.path());
    }
    return found;
}

// Saves bytes over target in a child process and kills it after delay (or
// lets it finish, without one); how long it ran.
Clock::duration saveInAChild(const fs::path& target, const std::string& bytes,
                             std::optional<std::chrono::microseconds> delay) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        piecemealWrites = true;
        _exit(writeFileAtomically(target, bytes).ok ? 0 : 1);
    }
    if (delay) {
        std::this_thread::sleep_for(*delay);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return Clock::now() - start;
}

struct SavePath {
    const char* what;
    bool inPlace;  // a second hard link keeps the file from being replaced
};

class KilledSave : public testing_support::FolderTest, public ::testing::WithParamInterface<SavePath> {
protected:
    fs::path target() const { return folder_ / "carriL.txt"; }
    void freshOldList() {
        temporary_.clear();
        std::ofstream(target(), std::ios::binary) << kOld;
        if (GetParam().inPlace) fs::create_hard_link(target(), folder_ / "other name.txt");
    }
};

TEST_P(KilledSave, LeavesTheOldOrTheNewListWholeAndTheNextSaveSaysWhereTheOldOneIs) {
    freshOldList();
    const auto whole = saveInAChild(target(), kNew, std::nullopt);
    ASSERT_EQ(fileBytes(target()), kNew) << "a save that is not killed";
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> moment(0, span.count() * 3 / 2);
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        freshOldList();
        saveInAChild(target(), kNew, std::chrono::microseconds(moment(random)));

        const std::string left = fileBytes(target());
        const std::vector<fs::path> copies = entriesEndingIn(folder_, ".old");
        ASSERT_LE(copies.size(), 1U);
        EXPECT_EQ(unfinishedSaveCopiesIn(folder_), copies) << "as the program's start finds them";
        for (const fs::path& copy : copies)
            EXPECT_EQ(fileBytes(copy), kOld) << "the copy is whole or not there";
        EXPECT_TRUE(left == kOld || left == kNew || !copies.empty())
            << "cut off in place with no copy: " << left.size() << " bytes";
        // An unnamed file leaves nothing; a named one is there whole only in
        // the instant between its naming and its rename.
        for (const fs::path& temporary : entriesEndingIn(folder_, ".tmp"))
            EXPECT_EQ(fileBytes(temporary), kNew);

        // The next save works, and says where an unfinished one's copy is.
        const std::string next = list('3', 1000);
        const WriteOutcome outcome = writeFileAtomically(target(), next);
        ASSERT_TRUE(outcome.ok) << outcome.reason;
        EXPECT_EQ(fileBytes(target()), next);
        if (!copies.empty() && left != kOld) {
            EXPECT_EQ(outcome.earlierCopy, copies.front());
            EXPECT_EQ(fileBytes(copies.front()), kOld) << "the copy is left for the user";
        } else {
            EXPECT_TRUE(outcome.earlierCopy.empty()) << outcome.earlierCopy;
            EXPECT_TRUE(entriesEndingIn(folder_, ".old").empty())
                << "a copy of what the file holds is not kept";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachSave, KilledSave,
                         ::testing::Values(SavePath{"replaced", false}, SavePath{"written in place", true}),
                         [](const auto& info) { return info.param.inPlace ? "InPlace" : "Replaced"; });

}  // namespace
}  // namespace numvora::textio
