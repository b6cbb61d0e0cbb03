// The command with threads that check runs of lines: the records, the
// messages and their order on the two streams are byte for byte those of a
// run on one thread, however the input arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "tests/support/piecewise_source.h"
#include "tests/support/temporary_folder.h"
#include "textio/line_reader.h"

namespace numvora::cli {
namespace {

using testing_support::PiecewiseSource;

constexpr std::string_view kCp932FullWidth =
    "\x82\x4F\x82\x58\x82\x4F\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57";

// Numbers of every kind of answer and refusal, every line end, empty lines,
// full-width digits (code page 932 unless told), a line over the check's
// limit that a piece holds whole, and a few that only the lenient reading
// accepts.
std::string mixedLines(std::size_t count, std::string_view fullWidth = kCp932FullWidth) {
    const std::string_view kLines[] = {
        "09012345678", "08019501234",      "0901234567",    "",
        "06012345678", " 09098001234",     "090-1234-5678", fullWidth,
        "02046312345", "+81 90 1234 5678", "abc,\"d\"",     "19012345678",
        "07012345678",
    };
    static const char* const kEnds[] = {"\r\n", "\r", "\n", "\r\n", "\r\n"};
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += i % 4999 == 17 ? std::string(40000, '9') : std::string(kLines[i % std::size(kLines)]);
        text += kEnds[i * 7 % std::size(kEnds)];
    }
    return text;
}

// A UTF-8 list without a mark into which code page 932 lines were pasted,
// the first past the first 128 KiB: lines 12001 and 20002.
std::string withCp932Lines() {
    const std::string utf8 = "０９０１２３４５６７８";
    const std::string cp932 = std::string(kCp932FullWidth) + "\r\n";
    return mixedLines(12000, utf8) + cp932 + mixedLines(8000, utf8) + cp932 + mixedLines(5000, utf8);
}

struct Output {
    int status = -1;
    std::string both;  // records and messages as they went out, in turn
    std::string records;
    std::string messages;
};

Output run(const std::vector<std::string>& args, const std::string& input,
           const std::vector<std::size_t>& sizes, unsigned threads) {
    Output output;
    {
        PiecewiseSource source(input, sizes);
        std::ostringstream both;
        CommandStreams streams{source, both, both, both};
        streams.checkThreads = threads;
        output.status = runCheckCommand(args, streams);
        output.both = both.str();
    }
    PiecewiseSource source(input, sizes);
    std::ostringstream records, messages;
    CommandStreams streams{source, records, records, messages};
    streams.checkThreads = threads;
    EXPECT_EQ(runCheckCommand(args, streams), output.status);
    output.records = records.str();
    output.messages = messages.str();
    return output;
}

using CheckThreads = testing_support::FolderTest;

TEST_F(CheckThreads, OutputIsTheOneThreadOutputByteForByte) {
    const std::string mixed = mixedLines(25000);
    const std::string file = write("mixed.txt", mixed);
    // A UTF-16 file, read by one reader whatever the threads.
    const std::string utf16 = write("utf16.txt", std::string("\xFF\xFE"
                                                             "0\0"
                                                             "9\0"
                                                             "\r\0"
                                                             "\n\0",
                                                             10));
    const struct {
        const char* what;
        std::string input;
        std::vector<std::size_t> sizes;
    } inputs[] = {
        {"whole pieces", mixed, {1 << 20}},
        {"odd pieces", mixed, {1, 3, 7, 4093, 65521, 131072, 9973, 2}},
        {"UTF-8 with its mark in three reads",
         "\xEF\xBB\xBF"
         "０９０１２３４５６７８\n" +
             mixed,
         {1, 1, 1, 50000}},
        // A line too long to be held goes through in pieces, on one reader
        // from there on.
        {"a line over a piece", mixed + std::string(300000, '7') + "\r\n" + mixed, {131072, 77777}},
        {"lines of nothing", std::string(400000, '\n'), {131072}},
        // Without a mark the input is judged from its first non-ASCII
        // line, which may wait over several pieces.
        {"UTF-8 without a mark, in odd pieces",
         mixedLines(25000, "０９０１２３４５６７８"),
         {1, 3, 7, 4093, 65521, 131072, 9973, 2}},
        // "ﾃｽ" in code page 932 is well-formed UTF-8, and read as the
        // half-width katakana it plausibly is.
        {"code page 932 valid as UTF-8 by chance in the first piece",
         "0901\n\xC3\xBD\n\x82\xA0\n" + mixed,
         {8, 131072}},
        // Code page 932 lines in a UTF-8 input, far past its first piece.
        {"UTF-8 with code page 932 lines", withCp932Lines(), {1, 3, 7, 4093, 65521, 131072, 9973, 2}},
    };
    const std::vector<std::string> options[] = {
        {},
        {"--encoding", "cp932"},
        {"--format", "csv", "--encoding", "cp932"},
        {"--lenient", "--format", "csv"},
        {"--encoding", "utf-16"},
        {"--format", "csv", "--encoding", "utf-8-bom"},
    };
    for (const auto& input : inputs) {
        for (const auto& option : options) {
            std::vector<std::string> args = option;
            args.insert(args.end(), {file, "-", utf16, "-", file});
            const Output one = run(args, input.input, input.sizes, 0);
            const Output several = run(args, input.input, input.sizes, 4);
            const std::string what = std::string(input.what) + " " + testing::PrintToString(option);
            EXPECT_EQ(several.status, one.status) << what;
            EXPECT_TRUE(several.both == one.both)
                << what << ": sizes " << several.both.size() << ", " << one.both.size();
            EXPECT_TRUE(several.records == one.records) << what;
            EXPECT_TRUE(several.messages == one.messages) << what;
        }
    }
    // The one-thread output is the command's: every line has its record.
    const Output one = run({file}, mixed, {1 << 20}, 0);
    std::size_t records = 0;
    for (std::size_t at = one.records.find(" → "); at != std::string::npos;
         at = one.records.find(" → ", at + 1))
        ++records;
    EXPECT_EQ(records, 25000u);
    EXPECT_NE(one.messages.find("mixed.txt:24998: 090, 080"), std::string::npos);
}

// Lines read in the encoding other than their input's are named once per
// input, at the first of them, with their count; the exit status is as if
// they had been written in the input's encoding; the same on one thread and
// several, for lines, CSV records and the summary.
TEST_F(CheckThreads, LinesReadInTheOtherEncodingAreNamedOncePerInput) {
    const std::string pasted = withCp932Lines();
    const std::string file = write("pasted.txt", pasted);
    std::string utf8Only = pasted;
    for (std::size_t at; (at = utf8Only.find(kCp932FullWidth)) != std::string::npos;)
        utf8Only.replace(at, kCp932FullWidth.size(), "０９０１２３４５６７８");
    const std::string utf8File = write("utf8.txt", utf8Only);
    const std::string csv = "name,phone\n" + std::string("\xE5\xB1\xB1,090\n") +
                            "\x8ER,\x82\x4F\x82\x58\x82\x4F\n\xE5\xB1\xB1,080\n\x93\x63,1\n";
    const std::string csvFile = write("list.csv", csv);
    const struct {
        std::vector<std::string> args;
        std::string message;
        std::vector<std::string> same;  // the input whose status it has
    } cases[] = {
        {{file}, "numvora-check: " + file + ":12001: read as code page 932 (2 lines in all)\n", {utf8File}},
        {{"--summary", file},
         "numvora-check: " + file + ":12001: read as code page 932 (2 lines in all)\n",
         {"--summary", utf8File}},
        {{"--column", "phone", csvFile},
         "numvora-check: " + csvFile + ":3: read as code page 932 (2 lines in all)\n",
         {}},
    };
    for (const auto& c : cases) {
        for (const unsigned threads : {0U, 4U}) {
            const Output output = run(c.args, "", {}, threads);
            EXPECT_TRUE(output.messages.ends_with(c.message))
                << threads << ": "
                << output.messages.substr(output.messages.size() -
                                          std::min<std::size_t>(output.messages.size(), 300));
            EXPECT_EQ(output.messages.find("read as"),
                      output.messages.size() - c.message.size() + c.message.find("read as"));
            if (!c.same.empty()) {
                EXPECT_EQ(output.status, run(c.same, "", {}, threads).status);
            }
        }
    }
    // Read so, the lines' records are those of the input in UTF-8 alone.
    const auto records = [](const std::string& name, const Output& output) {
        std::string r = output.records;
        for (std::size_t at; (at = r.find(name)) != std::string::npos;) r.erase(at, name.size());
        return r;
    };
    EXPECT_EQ(records(file, run({file}, "", {}, 4)), records(utf8File, run({utf8File}, "", {}, 4)));
}

// A read failure, and an output that fails, after many runs have been given
// to the threads: what was read before goes out first, as on one thread.
TEST_F(CheckThreads, FailuresAreReportedAsOnOneThread) {
    class FailingSource final : public textio::ByteSource {
    public:
        explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)) {}
        std::size_t read(std::span<char> buffer) override {
            if (given_ == bytes_.size()) throw textio::ReadFailure("Input/output error");
            const std::size_t size = std::min(buffer.size(), bytes_.size() - given_);
            std::copy_n(bytes_.data() + given_, size, buffer.data());
            given_ += size;
            return size;
        }

    private:
        std::string bytes_;
        std::size_t given_ = 0;
    };
    const std::string mixed = mixedLines(25000);
    const std::string file = write("mixed.txt", mixed);
    std::string outputs[2];
    for (const unsigned threads : {0U, 4U}) {
        FailingSource source(mixed + "0901");  // the unended last line is not checked
        std::ostringstream both;
        CommandStreams streams{source, both, both, both};
        streams.checkThreads = threads;
        EXPECT_EQ(runCheckCommand({"-", file}, streams), 2);
        outputs[threads == 0 ? 0 : 1] = both.str();
    }
    EXPECT_TRUE(outputs[0] == outputs[1]);
    EXPECT_NE(outputs[0].find("numvora-check: -: Input/output error\n"), std::string::npos);

    // The records' stream fails after its first writes: the messages said
    // before go out, then why the output failed.
    class FailingBuffer final : public std::streambuf {
    protected:
        std::streamsize xsputn(const char*, std::streamsize n) override {
            if (++writes_ > 3) return 0;
            return n;
        }
        int_type overflow(int_type c) override { return xsputn(nullptr, 1) == 1 ? c : traits_type::eof(); }

    private:
        int writes_ = 0;
    };
    std::string messages[2];
    for (const unsigned threads : {0U, 4U}) {
        PiecewiseSource in("");
        FailingBuffer failing;
        std::ostream out(&failing);
        std::ostringstream err;
        CommandStreams streams{in, out, out, err};
        streams.checkThreads = threads;
        EXPECT_EQ(runCheckCommand({file, file}, streams), 2);
        messages[threads == 0 ? 0 : 1] = err.str();
    }
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_TRUE(messages[0].ends_with("numvora-check: standard output: standard output cannot be written\n"))
        << messages[0].substr(messages[0].size() - std::min<std::size_t>(messages[0].size(), 200));
}

}  // namespace
}  // namespace numvora::cli

namespace numvora::cli {
namespace {

// Records of every kind: quoted fields with CR LF, LF and CR inside, doubled
// quotes, a quote inside an unquoted field, text after a closing quote,
// records cut short and longer than the header, empty lines, a field of
// two numbers, every record end, a record over the
// check's limit that a run holds, and one too long for a run.
std::string mixedRecords(std::size_t count, std::string_view nonAscii) {
    const std::string kRecords[] = {
        "a,09012345678,x",
        "\"b\r\nc\",\"08019501234\",\"say \"\"hi\"\"\"",
        "d,\"+81 90-1234-5678\",\"l\nm\rn\"",
        "short",
        "",
        "e\"f,\"02046312345\"g,h",
        "i,\"090-1234-5678 ::: 080-1950-1234\",j",
        std::string(nonAscii) + ",0901234567,\"\",",
    };
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\n"};
    std::string text = "name,tel,note\r\n";
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 3001 == 50) {
            text += "z,\"" + std::string(40000, '7') + "\"";
        } else if (i == count / 2) {
            text += "y,\"" + std::string(200000, '8') + "\r\n\"";
        } else {
            text += kRecords[i % std::size(kRecords)];
        }
        text += kEnds[i * 5 % std::size(kEnds)];
    }
    return text;
}

// The records and messages of CSV input checked on worker threads are, on
// each stream, byte for byte those of one thread, however the input arrives
// and whatever it is encoded in (UTF-16 is read by one reader).
TEST(CsvThreads, EachStreamIsTheOneThreadOutputByteForByte) {
    const std::string utf8Name = "\xE5\xB1\xB1\xE7\x94\xB0";  // 山田
    const std::string cp932 = mixedRecords(20000, "\x8E\x52\x93\x63");
    const std::string unmarked = mixedRecords(20000, utf8Name);
    std::string utf16 = "\xFF\xFE";
    for (const char c : mixedRecords(3000, "yamada")) utf16 += {c == ',' ? '\t' : c, '\0'};  // tabs
    const struct {
        std::string what;
        std::string input;
    } inputs[] = {
        {"code page 932", cp932},
        {"UTF-8 unmarked", unmarked},
        {"UTF-8 marked", "\xEF\xBB\xBF" + unmarked},
        {"UTF-16", utf16},
    };
    const std::vector<std::vector<std::string>> argss = {
        {"--column", "tel"},
        {"--column", "2", "--lenient", "--encoding", "cp932"},
        {"--column", "tel", "--summary"},
        {"--column", "3", "--no-header", "--summary", "--format", "csv"},
        {"--column", "tel", "--lenient", "--encoding", "utf-16"},
    };
    for (const auto& input : inputs) {
        for (const auto& sizes :
             {std::vector<std::size_t>{1 << 17}, std::vector<std::size_t>{13, 70001, 5, 4096}}) {
            for (const auto& args : argss) {
                const Output one = run(args, input.input, sizes, 0);
                const Output several = run(args, input.input, sizes, 4);
                const std::string what = input.what + " " + testing::PrintToString(args);
                EXPECT_EQ(several.status, one.status) << what;
                EXPECT_TRUE(several.records == one.records) << what;
                EXPECT_TRUE(several.messages == one.messages) << what;
                EXPECT_NE(one.status, 2) << what;
                EXPECT_FALSE(one.records.empty()) << what;
            }
        }
    }
}

// Where records and messages share one stream (2>&1), CSV checked on worker
// threads goes out in the order of one thread, also where a block's records
// are written in more than one piece: a malformed number of one digit is a
// line of two bytes, and its record and message many times that.
TEST(CsvThreads, AStreamSharedByRecordsAndMessagesHasTheOneThreadOrder) {
    std::string digits;
    for (int i = 0; i < 400000; ++i) digits += i % 1000 == 999 ? "09012345678\n" : "1\n";
    const std::vector<std::vector<std::string>> argss = {
        {"--column", "1", "--no-header"},
        {"--column", "1", "--no-header", "--encoding", "utf-16"},
    };
    for (const auto& args : argss) {
        const Output one = run(args, digits, {1 << 17}, 0);
        const Output several = run(args, digits, {1 << 17}, 4);
        EXPECT_EQ(several.status, one.status) << testing::PrintToString(args);
        EXPECT_TRUE(several.both == one.both) << testing::PrintToString(args);
    }
}

// Whatever a checking thread's work throws reaches the thread that writes:
// the records before the failed block go out (a start of the one-thread
// records, whole), then the program's message, and the exit status is 2;
// nothing ends the process.  In both modes, for an exception of the
// standard library's, one of no known kind, and memory running out.
TEST_F(CheckThreads, AWorkerThatFailsIsReportedAndTheRunExitsTwo) {
    std::string csv = "name,tel\n";
    for (int i = 0; i < 60000; ++i)
        csv.append("n").append(std::to_string(i)).append(i % 3 == 0 ? ",x\n" : ",09012345678\n");
    const struct {
        const char* mode;
        std::vector<std::string> args;
        std::string input;
    } modes[] = {
        {"lines", {}, mixedLines(60000)},
        {"--column", {"--column", "tel"}, csv},
    };
    const struct {
        const char* what;
        std::function<void()> fail;
        std::string message;
    } failures[] = {
        {"runtime_error", [] { throw std::runtime_error("worker failure"); },
         "numvora-check: worker failure\n"},
        {"unknown", [] { throw 42; }, "numvora-check: the check failed\n"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "numvora-check: memory exhausted\n"},
    };
    for (const auto& mode : modes) {
        const Output one = run(mode.args, mode.input, {1 << 20}, 0);
        for (const auto& failure : failures) {
            const std::string what = std::string(mode.mode) + ", " + failure.what;
            std::atomic<int> blocks{0};
            PiecewiseSource source(mode.input, {1 << 20});
            std::ostringstream records, messages;
            CommandStreams streams{source, records, records, messages};
            streams.checkThreads = 4;
            streams.beforeEachBlock = [&] {
                if (++blocks == 3) failure.fail();
            };
            EXPECT_EQ(runCheckCommand(mode.args, streams), 2) << what;
            EXPECT_GE(blocks.load(), 3) << what;
            const std::string out = records.str();
            EXPECT_FALSE(out.empty()) << what;
            EXPECT_LT(out.size(), one.records.size()) << what;
            EXPECT_TRUE(one.records.starts_with(out) && out.ends_with("\n")) << what;
            EXPECT_TRUE(messages.str().ends_with(failure.message))
                << what << ": " << messages.str().substr(0, 200);
        }
    }
}

}  // namespace
}  // namespace numvora::cli
