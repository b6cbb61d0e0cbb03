// The command numvora-check as a process, as shells and other programs run
// it: endless and huge input, its own output file as input, a terminal-like
// pipe that is answered line by line, output that fails or is non-blocking.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"
#include "textio/line_reader.h"

namespace numvora {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

// NUMVORA_CHECK, when set, names another build of the command to try.
const std::string kCommand =
    std::getenv("NUMVORA_CHECK") != nullptr ? std::getenv("NUMVORA_CHECK") : NUMVORA_CHECK_PATH;
const std::string kTokaiRecord = "09012345678 → ツーカーセルラー 東海\n";

class CommandProcess : public testing_support::FolderTest {
protected:
    struct Shell {
        int status = -1;
        std::string err;
    };
    // Runs script with bash in the test's folder, $CHECK naming the
    // command; standard error is kept.
    Shell shell(const std::string& script) const {
        const std::string command = "cd '" + folder_.string() + "' && CHECK='" + kCommand + "' bash -c '" +
                                    script + "' 2>'" + (folder_ / "stderr").string() + "'";
        const int raw = std::system(command.c_str());
        Shell result;
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        result.err = fileBytes(folder_ / "stderr");
        return result;
    }
    // A script whose run of the command fails with exit 2, and all that it says.
    struct Failure {
        std::string script;
        std::string err;
    };
    void expectFails(const Failure& failure) const {
        const Shell run = shell(failure.script);
        EXPECT_EQ(run.status, 2) << failure.script;
        EXPECT_EQ(run.err, failure.err) << failure.script;
    }
};

// Sanitizers add memory of their own: the bound holds for a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define NUMVORA_PLAIN_BUILD 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define NUMVORA_PLAIN_BUILD 0
#else
#define NUMVORA_PLAIN_BUILD 1
#endif
#else
#define NUMVORA_PLAIN_BUILD 1
#endif
constexpr bool kPlainBuild = NUMVORA_PLAIN_BUILD == 1;

// Peak memory stays bounded by a constant, however long the line: from an
// endless /dev/zero (stopped after a while), a pipe of 300 MB of zeros and a
// sparse file of 1 GB, each one line of NUL bytes, which goes through to
// the output unchanged.
TEST_F(CommandProcess, AnEndlessOrHugeLineKeepsMemoryBounded) {
    if (!fs::exists("/usr/bin/time")) GTEST_SKIP() << "needs /usr/bin/time";
    shell("truncate -s 1G sparse.txt");
    const struct {
        const char* name;
        std::string script;  // leaves the peak in kB in "peak"
        bool stopped;        // by timeout, so no exit status of its own
    } cases[] = {
        {"/dev/zero", "/usr/bin/time -f %M -o peak timeout -s INT 3 $CHECK /dev/zero >/dev/null", true},
        {"pipe", "head -c 300000000 /dev/zero | /usr/bin/time -f %M -o peak $CHECK >/dev/null", false},
        {"sparse file", "/usr/bin/time -f %M -o peak $CHECK sparse.txt | tail -c 20 >tail", false},
    };
    for (const auto& c : cases) {
        const Shell run = shell("set -o pipefail; " + c.script + "; s=$?; tail -n 1 peak >peak-kb; exit $s");
        const std::string peak = fileBytes(folder_ / "peak-kb");
        if (kPlainBuild) {
            EXPECT_LT(std::stol(peak), 32 * 1024) << c.name << ": peak " << peak << " kB";
        }
        if (!c.stopped) {
            EXPECT_EQ(run.status, 1) << c.name;
            EXPECT_EQ(run.err,
                      "numvora-check: " + std::string(c.name == std::string("pipe") ? "-" : "sparse.txt") +
                          ":1: line too long to check (over 32767 characters)\n");
        }
    }
    EXPECT_EQ(fileBytes(folder_ / "tail"), std::string(5, '\0') + " → エラー\n");
}

// Reading the file that the output goes to would never end: it is skipped
// with a message, as cat does, and the other inputs are checked.
TEST_F(CommandProcess, AnInputThatIsTheOutputFileIsRefused) {
    write("list.txt", "09012345678\n");
    write("other.txt", "09012345678\n");
    const Failure cases[] = {
        {"$CHECK list.txt other.txt >> list.txt", "numvora-check: list.txt: input file is output file\n"},
        {"$CHECK - other.txt < list.txt >> list.txt", "numvora-check: -: input file is output file\n"},
        {"ln list.txt again.txt && $CHECK again.txt other.txt >> list.txt",
         "numvora-check: again.txt: input file is output file\n"},
    };
    for (const auto& c : cases) {
        write("list.txt", "09012345678\n");
        expectFails(c);
        EXPECT_EQ(fileBytes(folder_ / "list.txt"), "09012345678\n" + kTokaiRecord) << c.script;
        fs::remove(folder_ / "again.txt");
    }
    // A pipe and another file are read as ever.
    const Shell fine = shell("$CHECK <(cat other.txt) - < other.txt > out.txt");
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fileBytes(folder_ / "out.txt"), kTokaiRecord + kTokaiRecord);
}

// Reads from fd until text holds want or the deadline passes (a guard
// against hanging, not a measurement).
bool readUntil(int fd, std::string& text, const std::string& want) {
    for (int rounds = 0; rounds < 50 && text.find(want) == std::string::npos; ++rounds) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text.find(want) != std::string::npos;
}

struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input, to write
    int out = -1;  // its standard output, to read
};

// Starts the command with pipes on standard input and output; with
// errorsToo, standard error goes into the output's pipe as well (2>&1).
Child start(const std::vector<std::string>& args, int outputFlags = 0, bool errorsToo = false) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    if (outputFlags != 0) fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | outputFlags);
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (errorsToo) dup2(out[1], 2);
        close(in[1]);
        close(out[0]);
        std::vector<char*> argv{const_cast<char*>(kCommand.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    child.in = in[1];
    child.out = out[0];
    return child;
}

int finish(Child& child) {
    if (child.in >= 0) close(child.in);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Typed line by line, each line is answered as soon as it is complete, not
// when the input ends or a buffer fills.
TEST(CommandInteractive, EveryCompleteLineIsAnsweredBeforeTheNextArrives) {
    Child child = start({});
    std::string out;
    ASSERT_EQ(write(child.in, "09012345678\n0801", 16), 16);
    EXPECT_TRUE(readUntil(child.out, out, kTokaiRecord)) << out;
    EXPECT_EQ(out, kTokaiRecord);
    ASSERT_EQ(write(child.in, "9501234\r\n", 9), 9);
    EXPECT_TRUE(readUntil(child.out, out, "北陸\n")) << out;
    EXPECT_EQ(out, kTokaiRecord + "08019501234 → NTT docomo北陸\n");
    EXPECT_EQ(finish(child), 0);
}

// With no input for it, reads all that the command writes to its output
// pipe, starting only once the pipe is full, so that the command meets a
// full, non-blocking pipe for certain.
std::string readOnceFull(Child& child) {
    close(child.in);
    child.in = -1;
    int waiting = 0;
    for (int rounds = 0; rounds < 1000 && waiting < 65536; ++rounds) {
        ioctl(child.out, FIONREAD, &waiting);
        usleep(2000);
    }
    std::string out;
    char buffer[65536];
    for (ssize_t got; (got = read(child.out, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    return out;
}

// A non-blocking standard output that fills is waited for: nothing is lost.
TEST_F(CommandProcess, ANonBlockingOutputThatFillsIsWaitedFor) {
    std::string input;
    for (int i = 0; i < 100000; ++i) input += "09012345678\r\n";
    const fs::path file = write("numbers.txt", input);
    Child child = start({file.string()}, O_NONBLOCK);
    const std::string out = readOnceFull(child);
    EXPECT_EQ(finish(child), 0);
    EXPECT_EQ(out.size(), 100000 * kTokaiRecord.size());
    EXPECT_TRUE(out.ends_with(kTokaiRecord));
}

// Standard error is written as standard output is: a non-blocking pipe
// that both share (2>&1), read only once it is full, gets every message and
// every record, the bytes of a run into a file.
TEST_F(CommandProcess, ANonBlockingStandardErrorThatFillsIsWaitedFor) {
    std::string input;
    for (int i = 0; i < 50000; ++i) input += i % 2 == 0 ? "09012345678\r\n" : "x\r\n";
    const fs::path file = write("numbers.txt", input);
    const Shell blocking = shell("$CHECK " + file.string() + " > all.txt 2>&1");
    ASSERT_EQ(blocking.status, 1);
    const std::string expected = fileBytes(folder_ / "all.txt");

    Child child = start({file.string()}, O_NONBLOCK, true);
    const std::string out = readOnceFull(child);
    EXPECT_EQ(finish(child), 1);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "the bytes differ from those of a blocking run";
}

// A standard error that cannot be written fails the run with exit 2, as
// coreutils' tools do, with no message (there is nowhere to write one); the
// records still go out.  A run with nothing to say is not failed by it.
TEST_F(CommandProcess, AStandardErrorThatCannotBeWrittenIsExitStatusTwo) {
    write("mixed.txt", "09012345678\nx\n09012345678\n");
    write("good.txt", "09012345678\n");
    const std::string mixedRecords = kTokaiRecord + "x → エラー\n" + kTokaiRecord;
    const struct {
        std::string script;
        int status;
        std::string records;
    } cases[] = {
        {"$CHECK mixed.txt > out.txt 2>/dev/full", 2, mixedRecords},
        {"$CHECK mixed.txt > out.txt 2>&-", 2, mixedRecords},
        {"$CHECK good.txt > out.txt 2>/dev/full", 0, kTokaiRecord},
    };
    for (const auto& c : cases) {
        fs::remove(folder_ / "out.txt");
        const Shell run = shell(c.script);
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_EQ(fileBytes(folder_ / "out.txt"), c.records) << c.script;
    }
}

// Threads that cannot be made (a limit on processes, or an address space
// too small for a thread's stack) leave the command its one thread, which
// writes the same bytes: a file of many pieces, and a single line piped in
// under `ulimit -v 50000`.  Only in a plain build: the sanitizers' own
// threads and address space do not fit under these limits.
#if NUMVORA_PLAIN_BUILD
TEST_F(CommandProcess, ThreadsThatCannotBeMadeLeaveOneThreadWithTheSameBytes) {
    std::string input;
    for (int i = 0; i < 40000; ++i)
        input += i % 7 == 0 ? "x\r\n" : "0801950123" + std::to_string(i % 10) + "\r\n";
    write("numbers.txt", input);
    // A limit on processes does not bind root: as root, the user nobody runs
    // a copy of the command under it, from a folder that it may enter.  The
    // shell opens every file, so that their permissions do not matter.
    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    fs::copy_file(kCommand, folder_ / "numvora-check");
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const struct {
        const char* name;
        std::string before;  // what feeds the command
        std::string limit;
        std::string args;
    } cases[] = {
        {"process limit", "", asUser + "prlimit --nproc=1 ", "< numbers.txt"},
        {"address space", "", "prlimit --as=51200000 ", "< numbers.txt"},
        {"one line piped in, address space", "echo 09012345678 | ", "prlimit --as=51200000 ", ""},
    };
    for (const auto& c : cases) {
        const std::string command = "./numvora-check --encoding cp932 " + c.args;
        const Shell free = shell(c.before + command + " > free.out 2> free.err");
        const Shell limited = shell(c.before + c.limit + command + " > limited.out 2> limited.err");
        EXPECT_EQ(limited.status, free.status) << c.name << ": " << limited.err;
        EXPECT_FALSE(fileBytes(folder_ / "free.out").empty()) << c.name;
        EXPECT_TRUE(fileBytes(folder_ / "limited.out") == fileBytes(folder_ / "free.out")) << c.name;
        const std::string messages = fileBytes(folder_ / "limited.err");
        EXPECT_TRUE(messages == fileBytes(folder_ / "free.err")) << c.name << ": " << messages.substr(0, 200);
    }
}
#endif

#if NUMVORA_PLAIN_BUILD
// Runs the command in the folder under an address-space limit of limitKb
// (setrlimit in the child, as `ulimit -v` does), standard output and error
// into files; its exit status, or 128 + the signal that ended it.
int runUnderAddressLimit(const fs::path& folder, const std::vector<std::string>& args, rlim_t limitKb) {
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{limitKb * 1024, limitKb * 1024};
        if (chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(kCommand.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes 400,000 numbers, one in five malformed, in folder: as the lines of
// lines.txt, and as the field tel of the CSV records of records.csv, whose
// other fields (after it) are given.
void writeNumbers(const fs::path& folder, std::string_view fieldsAfter) {
    std::string lines, records = "name,tel";
    for (std::size_t i = 0; i < fieldsAfter.size(); ++i)
        if (fieldsAfter[i] == ',') records.append(",f").append(std::to_string(i));
    records.append("\r\n");
    for (int i = 0; i < 400000; ++i) {
        const std::string number = i % 5 == 0 ? "x" : "0801950123" + std::to_string(i % 10);
        lines.append(number).append("\r\n");
        records.append("n")
            .append(std::to_string(i))
            .append(",")
            .append(number)
            .append(fieldsAfter)
            .append("\r\n");
    }
    writeFileBytes(folder / "lines.txt", lines);
    writeFileBytes(folder / "records.csv", records);
}

// A mode of the program over the files that writeNumbers makes.
struct ModeRun {
    const char* name;
    std::vector<std::string> args;
};

// Memory running out on any thread, in either mode, at limits across the
// bands where the worker threads are made but their work does not fit: the
// run ends with exit 0, 1 or 2, never an abort; at 2 with the program's own
// message; every message is whole and names a line whose record was written,
// and every record is whole.  Only in a plain build: the sanitizers' own
// address space does not fit under these limits.
TEST_F(CommandProcess, RunningOutOfMemoryOnAnyThreadIsAMessageAboutWrittenRecordsOnly) {
    writeNumbers(folder_, ",note");
    const ModeRun modes[] = {
        {"lines", {"lines.txt"}},
        {"--column", {"--column", "tel", "records.csv"}},
    };
    const std::regex message("numvora-check: (lines\\.txt|records\\.csv):([0-9]+): .*");
    for (rlim_t limitKb = 96000; limitKb <= 216000; limitKb += 6000) {
        for (const auto& mode : modes) {
            const std::string what = std::string(mode.name) + " under ulimit -v " + std::to_string(limitKb);
            const int status = runUnderAddressLimit(folder_, mode.args, limitKb);
            ASSERT_TRUE(status == 0 || status == 1 || status == 2) << what << ": status " << status;
            const std::string out = fileBytes(folder_ / "out.txt");
            const std::string err = fileBytes(folder_ / "err.txt");
            EXPECT_TRUE(out.empty() || out.ends_with("\n")) << what << ": a record cut short";
            const auto written = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
            if (status == 2) {
                EXPECT_TRUE(err.ends_with("numvora-check: memory exhausted\n"))
                    << what << ": " << err.substr(err.size() - std::min<std::size_t>(err.size(), 200));
            }
            std::istringstream said(err);
            for (std::string line; std::getline(said, line);) {
                if (line == "numvora-check: memory exhausted") continue;
                std::smatch match;
                ASSERT_TRUE(std::regex_match(line, match, message)) << what << ": " << line;
                // A record is one line of the output, the CSV header being
                // the file's line 1 too.
                ASSERT_LE(std::stoul(match[2].str()), written) << what << ": " << line;
            }
        }
    }
}

// A limit that lets one thread work lets every run work: the checking
// threads and the heap fit themselves to the limit, so that no band of
// limits above the lowest that works ends with "memory exhausted".
TEST_F(CommandProcess, EveryLimitAboveTheLowestThatWorksWorksInEveryMode) {
    writeNumbers(folder_, ",aa,bb,cc,dd,ee,ff");
    const ModeRun modes[] = {
        {"lines", {"lines.txt"}},
        {"--column", {"--column", "tel", "records.csv"}},
        {"--summary", {"--summary", "lines.txt"}},
    };
    constexpr rlim_t kUnlimitedKb = rlim_t{16} * 1024 * 1024;
    for (const auto& mode : modes) {
        ASSERT_EQ(runUnderAddressLimit(folder_, mode.args, kUnlimitedKb), 1) << mode.name;
        const std::string expected = fileBytes(folder_ / "out.txt");
        std::optional<rlim_t> lowest;
        for (rlim_t limitKb = 36000; limitKb <= 420000; limitKb += 6000) {
            const int status = runUnderAddressLimit(folder_, mode.args, limitKb);
            if (!lowest && status != 1) continue;
            if (!lowest) lowest = limitKb;
            EXPECT_EQ(status, 1) << mode.name << " under ulimit -v " << limitKb << ", above " << *lowest
                                 << ": " << fileBytes(folder_ / "err.txt").substr(0, 300);
            EXPECT_TRUE(fileBytes(folder_ / "out.txt") == expected)
                << mode.name << " under ulimit -v " << limitKb;
        }
        EXPECT_TRUE(lowest && *lowest < 120000) << mode.name << " needs more than 120 MB even alone";
    }
}
#endif

// A failed write says why, as other tools do, and the help and the version too.
TEST_F(CommandProcess, OutputFailuresSayWhy) {
    std::string input;
    for (int i = 0; i < 100000; ++i) input += "09012345678\r\n";
    write("numbers.txt", input);
    const Failure cases[] = {
        {"$CHECK numbers.txt > /dev/full", "numvora-check: standard output: No space left on device\n"},
        {"$CHECK numbers.txt >&-", "numvora-check: standard output: Bad file descriptor\n"},
        {"trap \"\" PIPE; $CHECK numbers.txt | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}",
         "numvora-check: standard output: Broken pipe\n"},
        {"$CHECK --help > /dev/full", "numvora-check: standard output: No space left on device\n"},
        {"$CHECK --version > /dev/full", "numvora-check: standard output: No space left on device\n"},
    };
    for (const Failure& c : cases) expectFails(c);
}

// Memory running out is a message and exit 2, with what was checked before
// it written out; never an abort.
TEST(CommandMemory, RunningOutOfMemoryIsAMessage) {
    class ExhaustingSource final : public textio::ByteSource {
    public:
        std::size_t read(std::span<char> buffer) override {
            if (done_) throw std::bad_alloc();
            done_ = true;
            const std::string_view line = "09012345678\n";
            std::copy(line.begin(), line.end(), buffer.begin());
            return line.size();
        }

    private:
        bool done_ = false;
    } source;
    std::ostringstream out, err;
    EXPECT_EQ(cli::runCheckCommand({}, {source, out, out, err}), 2);
    EXPECT_EQ(out.str(), kTokaiRecord);
    EXPECT_EQ(err.str(), "numvora-check: memory exhausted\n");
}

}  // namespace
}  // namespace numvora
