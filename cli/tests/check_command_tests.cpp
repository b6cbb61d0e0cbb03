#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "cli/check_command.h"
#include "numvora_version.h"
#include "tests/support/command_runner.h"
#include "tests/support/command_runs.h"
#include "tests/support/piecewise_source.h"
#include "tests/support/reference_result_list.h"
#include "tests/support/temporary_folder.h"
#include "textio/input_file.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

using testing_support::CommandResult;
using testing_support::expectRuns;
using testing_support::runCommand;

namespace fs = std::filesystem;

// One line of each kind of line end, blanks, full-width digits, an empty
// line and the input errors, with no line end after the last line.
const std::string kMixedInput =
    "09012345678\r\n"
    "08019501234\r"
    "02046312345\n"
    "\r\n"
    " 09098001234\r\n"
    "\xEF\xBC\x90\xEF\xBC\x99\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93"  // ０９０１２３
    "\xEF\xBC\x94\xEF\xBC\x95\xEF\xBC\x96\xEF\xBC\x97\xEF\xBC\x98\r\n"          // ４５６７８
    "09012345678 \r\n"
    "0901234567\r\n"
    "06012345678\r\n"
    "090-1234-5678";

TEST(CheckCommand, ListsEveryLineWithItsAnswer) {
    // Read as UTF-8 through its byte-order mark, since the full-width
    // digits above are UTF-8.
    const CommandResult r = runCommand({}, "\xEF\xBB\xBF" + kMixedInput);
    EXPECT_EQ(r.out,
              "09012345678 → ツーカーセルラー 東海\n"
              "08019501234 → NTT docomo北陸\n"
              "02046312345 → 東京ウェブリンク\n(東京、神奈川、千葉、埼玉)\n"
              " → エラー\n"
              " 09098001234 → J-PNONE 東日本（J-PHONE 東京）\n"
              "０９０１２３４５６７８ → ツーカーセルラー 東海\n"
              "09012345678  → エラー\n"
              "0901234567 → エラー\n"
              "06012345678 → エラー\n"
              "090-1234-5678 → エラー\n");
    EXPECT_EQ(r.err,
              "numvora-check: -:4: 数字を入力してください。\n"
              "numvora-check: -:7: 090, 080, 070, 020で始まる番号を入力してください。\n"
              "numvora-check: -:8: 11桁で入力してください。\n"
              "numvora-check: -:9: 2桁目は 9, 8, 7, 2のいずれかを入力してください。\n"
              "numvora-check: -:10: 数字を入力してください。\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CheckCommand, Cp932OutputIsTheSavedResultListByteForByte) {
    const CommandResult r = runCommand({"--encoding", "cp932"}, "\xEF\xBB\xBF" + kMixedInput);
    const std::vector<std::u16string> expectedLines = {
        classify::resultLine(u"09012345678", classify::captionText(classify::Code::TTKI)),
        classify::resultLine(u"08019501234", classify::captionText(classify::Code::DHKR2)),
        classify::resultLine(u"02046312345", classify::captionText(classify::Code::BTKY)),
        classify::resultLine(u"", classify::kErrorMark),
        classify::resultLine(u" 09098001234", classify::captionText(classify::Code::JJTKY3)),
        classify::resultLine(u"０９０１２３４５６７８", classify::captionText(classify::Code::TTKI)),
        classify::resultLine(u"09012345678 ", classify::kErrorMark),
        classify::resultLine(u"0901234567", classify::kErrorMark),
        classify::resultLine(u"06012345678", classify::kErrorMark),
        classify::resultLine(u"090-1234-5678", classify::kErrorMark),
    };
    auto codec = textio::makeCp932Codec();
    const testing_support::ReferenceList saved = testing_support::referenceResultList(expectedLines, *codec);
    ASSERT_EQ(saved.replaced, 0U);
    EXPECT_EQ(r.out, saved.bytes);
    EXPECT_EQ(r.status, 1);
}

TEST(CheckCommand, ReadsCodePage932WithoutAMark) {
    // ０９０１２３４５６７８ in code page 932, then an invalid byte.
    const CommandResult r =
        runCommand({},
                   "\x82\x4F\x82\x58\x82\x4F\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57"
                   "\r\n\x81\r\n\x85@\r\n\x80\xA0\xFD\xFE\xFF\r\n");
    EXPECT_EQ(r.out,
              "０９０１２３４５６７８ → ツーカーセルラー 東海\n\uFFFD → エラー\n\uFFFD@ → エラー\n"
              "\u0080\uF8F0\uF8F1\uF8F2\uF8F3 → エラー\n");
    // The bytes that Windows maps go back out as they came.
    const CommandResult cp932 = runCommand({"--encoding", "cp932"}, "\x80\xA0\xFD\xFE\xFF\r\n");
    EXPECT_EQ(cp932.out, "\x80\xA0\xFD\xFE\xFF \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n");
    EXPECT_EQ(cp932.status, 1);
}

// What a terminal, an editor or Notepad writes: UTF-8 without a mark, read
// as with one, unless a reading is forced.
TEST(CheckCommand, ReadsUtf8WithoutAMarkUnlessToldOtherwise) {
    const CommandResult marked = runCommand({}, "\xEF\xBB\xBF" + kMixedInput);
    const CommandResult unmarked = runCommand({}, kMixedInput);
    EXPECT_EQ(unmarked.out, marked.out);
    EXPECT_EQ(unmarked.err, marked.err);
    EXPECT_EQ(unmarked.status, marked.status);

    const CommandResult asCp932 = runCommand({"--input-encoding", "cp932"}, kMixedInput);
    EXPECT_EQ(asCp932.out.find("０９０１２３"), std::string::npos) << asCp932.out;
    EXPECT_NE(asCp932.err.find("numvora-check: -:6: "), std::string::npos) << asCp932.err;
    // A mark still says the encoding.
    EXPECT_EQ(runCommand({"--input-encoding", "cp932"}, "\xEF\xBB\xBF" + kMixedInput).out, marked.out);

    const CommandResult asUtf8 =
        runCommand({"--input-encoding=utf-8"}, "09012345678\r\n\x82\x4F\x82\x58\r\n");
    EXPECT_EQ(asUtf8.out, "09012345678 → ツーカーセルラー 東海\n\uFFFDO\uFFFDX → エラー\n");
}

TEST(CheckCommand, CsvQuotesWhereNeeded) {
    const std::string input = "09012345678\r\n02046312345\r\n0,1\r\na\"b\r\n";
    EXPECT_EQ(runCommand({"--format", "csv"}, input).out,
              "line,answer\n"
              "09012345678,ツーカーセルラー 東海\n"
              "02046312345,\"東京ウェブリンク\n(東京、神奈川、千葉、埼玉)\"\n"
              "\"0,1\",エラー\n"
              "\"a\"\"b\",エラー\n");
    const CommandResult cp932 = runCommand({"--format=csv", "--encoding=cp932"}, "02046312345\n");
    EXPECT_EQ(
        cp932.out,
        "line,answer\r\n02046312345,\"\x93\x8C\x8B\x9E\x83\x45\x83\x46\x83\x75\x83\x8A\x83\x93\x83\x4E\r\n"
        "(\x93\x8C\x8B\x9E\x81\x41\x90\x5F\x93\xDE\x90\xEC\x81\x41\x90\xE7\x97\x74\x81\x41\x8D\xE9\x8B\xCA)"
        "\"\r\n");
    EXPECT_EQ(cp932.status, 0);
}

class CheckCommandFiles : public testing_support::FolderTest {
protected:
    void SetUp() override { fs::create_directories(folder_ / "a folder"); }
};

TEST_F(CheckCommandFiles, AnUnreadableFileIsReportedAndTheNextOneStillChecked) {
    const std::string good = write("good.txt", "09012345678\r\n0901234567\r\n");
    const std::string missing = (folder_ / "missing.txt").string();
    const std::string folder = (folder_ / "a folder").string();
    const CommandResult r = runCommand({missing, folder, good, "-"}, "02049281234\r\n");
    EXPECT_EQ(r.out,
              "09012345678 → ツーカーセルラー 東海\n0901234567 → エラー\n02049281234 → 沖縄テレメッセージ\n");
    EXPECT_EQ(r.err, "numvora-check: " + missing + ": No such file or directory\n" +
                         "numvora-check: " + folder + ": Is a directory\n" + "numvora-check: " + good +
                         ":2: 11桁で入力してください。\n");
    EXPECT_EQ(r.status, 2);
}

std::string littleEndian(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// UTF-16 LE bytes of UTF-8 text, with every LF made CR LF.
std::string utf16WithCrLf(std::string_view utf8) {
    std::u16string text;
    textio::appendUtf8AsUtf16(utf8, text);
    std::string bytes;
    for (const char16_t c : text) {
        if (c == u'\n') bytes.append("\r\0", 2);
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// What Excel opens as it was written: UTF-8 with its mark and UTF-16 LE
// with its mark, CR LF throughout (the two-line caption's break too), in
// every mode, the mark once at the start however many inputs there are.
TEST_F(CheckCommandFiles, MarkedEncodingsForExcelInEveryMode) {
    const CommandResult utf16 = runCommand({"--encoding", "utf-16"}, "02046312345\n\xF0\x9F\x98\x80\n");
    EXPECT_EQ(utf16.out,
              littleEndian(u"\uFEFF02046312345 → 東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)\r\n"
                           u"\U0001F600 → エラー\r\n"));
    EXPECT_EQ(
        runCommand({"--encoding=utf-8-bom"}, "02046312345\n\xF0\x9F\x98\x80\n").out,
        "\xEF\xBB\xBF"
        "02046312345 → 東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)\r\n\xF0\x9F\x98\x80 → エラー\r\n");

    // The mark comes before anything about an input that is read: alone for
    // an empty one, and first in a file that takes the messages too.
    EXPECT_EQ(runCommand({"--encoding", "utf-16"}, "").out, "\xFF\xFE");
    testing_support::PiecewiseSource in("0901\n");
    std::ostringstream both;
    EXPECT_EQ(runCheckCommand({"--encoding", "utf-8-bom"}, {in, both, both, both}), 1);
    EXPECT_EQ(both.str(),
              "\xEF\xBB\xBF"
              "numvora-check: -:1: 11桁で入力してください。\n0901 → エラー\r\n");
    const std::string csv = write(
        "contacts.csv", "名前,電話\r\n山田〜,02046312345\r\n\"A, B\",0901234567\r\n鈴木,090-1234-5678\r\n");
    const std::vector<std::string> modes[] = {
        {},
        {"--format", "csv"},
        {"--lenient", "--format", "csv"},
        {"--column", "電話"},
        {"--lenient", "--column", "2"},
        {"--summary"},
        {"--summary", "--format", "csv", "--column", "電話"},
    };
    for (const auto& mode : modes) {
        std::vector<std::string> args = mode;
        args.insert(args.end(), {csv, csv});
        args.insert(args.end(), {"--encoding", "utf-8"});
        const CommandResult utf8 = runCommand(args);
        ASSERT_FALSE(utf8.out.empty()) << testing::PrintToString(mode);
        args.back() = "utf-8-bom";
        const CommandResult marked = runCommand(args);
        args.back() = "utf-16";
        const CommandResult unicode = runCommand(args);
        EXPECT_EQ(marked.out, "\xEF\xBB\xBF" + withCrLf(utf8.out)) << testing::PrintToString(mode);
        EXPECT_TRUE(unicode.out == "\xFF\xFE" + utf16WithCrLf(utf8.out)) << testing::PrintToString(mode);
        for (const CommandResult* r : {&marked, &unicode}) {
            EXPECT_EQ(r->err, utf8.err);
            EXPECT_EQ(r->status, utf8.status);
        }
    }
}

// An input that fails in the middle of a line too long to hold: that line's
// record is ended as it stands, and the next input starts a record of its own.
TEST_F(CheckCommandFiles, AReadFailureInsideALongLineEndsItsRecord) {
    class FailingSource final : public textio::ByteSource {
    public:
        std::size_t read(std::span<char> buffer) override {
            if (given_ >= 3) throw textio::ReadFailure("Input/output error");
            ++given_;
            std::fill_n(buffer.begin(), 100000, '7');
            return 100000;
        }

    private:
        int given_ = 0;
    } source;
    const std::string good = write("good.txt", "09012345678\r\n");
    std::ostringstream out, err;
    EXPECT_EQ(runCheckCommand({"-", good}, {source, out, out, err}), 2);
    EXPECT_TRUE(out.str() == std::string(300000, '7') + " → エラー\n09012345678 → ツーカーセルラー 東海\n");
    EXPECT_EQ(err.str(),
              "numvora-check: -:1: line too long to check (over 32767 characters)\n"
              "numvora-check: -: Input/output error\n");
}

TEST(CheckCommand, ExitStatusAndArgumentErrors) {
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string errStart;
    } cases[] = {
        {{}, "09012345678\r\n\r\n", 1, "numvora-check: -:2: "},
        {{}, "09012345678\r\n", 0, ""},
        {{}, "", 0, ""},
        {{"--encoding", "sjis"}, "09012345678", 2, "numvora-check: unknown encoding 'sjis'"},
        {{"--input-encoding=utf-16"}, "09012345678", 2, "numvora-check: unknown input encoding 'utf-16'"},
        {{"--format"}, "09012345678", 2, "numvora-check: option --format needs a value"},
        {{"--verbose"}, "09012345678", 2, "numvora-check: unknown option '--verbose'"},
        {{"--", "--help"}, "", 2, "numvora-check: --help: No such file or directory"},
        // Nothing checked, nothing written: not even a mark (so "f >> f" adds none to f).
        {{"--encoding", "utf-16", "--", "--help"}, "", 2, "numvora-check: --help: No such file or directory"},
        {{"--encoding", "utf-16le"}, "09012345678", 2, "numvora-check: unknown encoding 'utf-16le'"},
    };
    for (const auto& c : cases) {
        const CommandResult r = runCommand(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args);
        EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
        EXPECT_EQ(r.err.empty(), c.errStart.empty()) << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");  // nothing is checked
        }
    }
}

// The encoding that the platform's start writes the help and the messages
// in, where they share a file with the records.  Where the start gives
// another default than UTF-8 (a file on a Japanese Windows: code page 932),
// --encoding still decides, and arguments that cannot be read leave the
// default.
TEST(CheckCommand, OutputEncodingOfTheArguments) {
    using enum OutputEncoding;
    const struct {
        OutputEncoding unchosen;
        std::vector<std::string> args;
        OutputEncoding encoding;
    } cases[] = {
        {Utf8, {}, Utf8},
        {Utf8, {"a.txt", "--encoding", "cp932", "-"}, Cp932},
        {Utf8, {"--encoding=cp932", "--help"}, Cp932},
        {Utf8, {"--encoding", "cp932", "--encoding", "utf-8"}, Utf8},
        {Utf8, {"--encoding=utf-8-bom"}, Utf8WithMark},
        {Utf8, {"--encoding", "utf-16", "--summary"}, Utf16},
        {Utf8, {"--", "--encoding=cp932"}, Utf8},  // a file's name
        // Arguments that cannot be read choose nothing.
        {Utf8, {"--encoding", "cp932", "--verbose"}, Utf8},
        {Cp932, {}, Cp932},
        {Cp932, {"a.txt", "--help"}, Cp932},
        {Cp932, {"--encoding", "utf-8", "-"}, Utf8},
        {Cp932, {"--encoding=utf-8", "--encoding", "cp932"}, Cp932},
        {Cp932, {"--", "--encoding=utf-8"}, Cp932},
        {Cp932, {"--encoding", "utf-8", "--verbose"}, Cp932},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " after " +
                     std::to_string(static_cast<int>(c.unchosen)));
        EXPECT_EQ(outputEncodingOf(c.args, c.unchosen), c.encoding);
        if (c.unchosen == Utf8) {
            EXPECT_EQ(outputEncodingOf(c.args), c.encoding);  // UTF-8 is the default
        }
    }
}

// The records follow the start's default unless --encoding says otherwise.
TEST(CheckCommand, TheStartsDefaultEncodingIsTheRecordsUnlessTheArgumentsChoose) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // "→" is 81 A8, "エラー" 83 47 83 89 81 5B in code page 932.
        {{}, "0901234567 \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n"},
        {{"--encoding", "cp932"}, "0901234567 \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n"},
        {{"--encoding=utf-8"}, "0901234567 → エラー\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        testing_support::PiecewiseSource in("0901234567\r\n");
        std::ostringstream out, help, err;
        CommandStreams streams{in, out, help, err};
        streams.defaultEncoding = OutputEncoding::Cp932;
        EXPECT_EQ(runCheckCommand(c.args, streams), 1);
        EXPECT_EQ(out.str(), c.out);
        // The messages are text; the platform's start writes them in the encoding.
        EXPECT_EQ(err.str(), "numvora-check: -:1: 11桁で入力してください。\n");
    }
}

// The help says which encoding is the default where it is built: UTF-8
// everywhere but on Windows, where a file or a pipe gets the ANSI code
// page's.
TEST(CheckCommand, HelpSaysWhichEncodingIsTheDefaultHere) {
    const std::string help = runCommand({"--help"}).out;
#ifdef _WIN32
    const std::string expected =
        "  --encoding utf-8|utf-8-bom|utf-16|cp932  UTF-8 LF; CR LF: marked UTF-8/UTF-16\n"
        "                    LE, cp932 (default redirected on Japanese Windows)\n";
#else
    const std::string expected =
        "  --encoding utf-8|utf-8-bom|utf-16|cp932  write UTF-8 with LF (default; CSV:\n"
        "                    as its input); CR LF: UTF-8, UTF-16 LE marked, saved list's\n";
#endif
    EXPECT_NE(help.find("  --input-encoding auto|cp932|utf-8  read input without a mark so (auto)\n" +
                        expected + "  --format list|csv "),
              std::string::npos)
        << help;
}

TEST(CheckCommand, HelpExplainsEveryOptionOnOneScreen) {
    const CommandResult r = runCommand({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"--encoding", "utf-8", "utf-8-bom", "utf-16", "cp932", "--input-encoding",
                             "auto", "--format", "list", "csv", "--column", "--no-header", "--delimiter",
                             "--summary", "--version", "FILE:N: MESSAGE", "Exit"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    std::istringstream lines(r.out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // A terminal gives the Japanese characters (UTF-8 lead bytes E3 and
        // up) two columns each, the arrow one.  Under 80, so that no line
        // wraps.
        std::size_t columns = 0;
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if ((b & 0xC0) != 0x80) columns += b >= 0xE3 ? 2 : 1;
        }
        EXPECT_LT(columns, 80u) << line;
    }
    EXPECT_LE(count, 24);
}

// Every cause of exit status 2 ends a run with 2, says why where the
// messages can be written, and is named in the help's list of statuses: the
// characters written as "?" and messages that could not be written too.
TEST(CheckCommand, HelpNamesEveryCauseOfExitStatusTwo) {
    const std::string help = runCommand({"--help"}).out;
    const std::size_t statuses = help.find("Exit status:");
    ASSERT_NE(statuses, std::string::npos) << help;
    std::string lines;
    for (int i = 0; i < 60000; ++i) lines += "09012345678\n";
    enum class Refusing { Nothing, Records, Messages };
    const struct {
        const char* named;  // in the help's list of statuses
        std::vector<std::string> args;
        std::string input;
        Refusing refusing;                         // the stream that takes nothing
        std::function<void(CommandStreams&)> set;  // what else the run meets
        const char* said;                          // in the messages, unless they are refused
    } causes[] = {
        {"could not be read", {"missing.txt"}, "", Refusing::Nothing, {}, "numvora-check: missing.txt: "},
        {"was the output file",
         {},
         "09012345678\n",
         Refusing::Nothing,
         [](CommandStreams& streams) {
             streams.inIdentity = streams.outputIdentity = textio::FileIdentity{1, 2};
         },
         "input file is output file"},
        {"written as \"?\"",
         {"--encoding", "cp932"},
         "\xF0\x9F\x98\x80\n",
         Refusing::Nothing,
         {},
         "U+1F600 cannot be written in code page 932"},
        {"output or messages could not be written",
         {},
         "09012345678\n",
         Refusing::Records,
         {},
         "standard output cannot be written"},
        // A line too long to check gets "エラー" (status 1) and a message,
        // which cannot be written.
        {"messages could not be written", {}, std::string(40000, '1') + "\n", Refusing::Messages, {}, ""},
        {"memory ran out",
         {},
         lines,
         Refusing::Nothing,
         [](CommandStreams& streams) {
             streams.checkThreads = 4;
             streams.beforeEachBlock = [] { throw std::bad_alloc(); };
         },
         "numvora-check: memory exhausted\n"},
        {"bad arguments", {"--no-such-option"}, "09012345678\n", Refusing::Nothing, {}, "--no-such-option"},
    };
    for (const auto& cause : causes) {
        SCOPED_TRACE(cause.named);
        EXPECT_NE(help.find(cause.named, statuses), std::string::npos);
        testing_support::PiecewiseSource in(cause.input, {1 << 20});
        std::ostringstream out, err;
        if (cause.refusing == Refusing::Records) out.setstate(std::ios::badbit);
        if (cause.refusing == Refusing::Messages) err.setstate(std::ios::badbit);
        CommandStreams streams{in, out, out, err};
        if (cause.set) cause.set(streams);
        EXPECT_EQ(runCheckCommand(cause.args, streams), 2);
        if (cause.refusing != Refusing::Messages) {
            EXPECT_NE(err.str().find(cause.said), std::string::npos) << err.str().substr(0, 400);
        }
    }
    // Without its cause, the run of the refused messages exits 1.
    EXPECT_EQ(runCommand({}, std::string(40000, '1') + "\n").status, 1);
}

// --version writes, as GNU programs do, the program's name, the package's
// and the build's version on its first line, and checks nothing; of --help
// and --version the first one given is shown.
TEST(CheckCommand, VersionNamesTheProgramAndTheBuildsVersion) {
    const std::string version = std::string("numvora-check (Numvora) ") + NUMVORA_VERSION + "\n";
    const struct {
        std::vector<std::string> args;
        std::string outStart;
    } cases[] = {
        {{"--version"}, version},
        {{"--version", "--help"}, version},
        {{"--help", "--version"}, "Usage: numvora-check "},
        {{"--encoding", "cp932", "--version", "missing.txt"}, version},
    };
    for (const auto& c : cases) {
        const CommandResult r = runCommand(c.args, "0901234567\r\n");
        EXPECT_EQ(r.status, 0) << testing::PrintToString(c.args);
        EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_EQ(runCommand({"--version"}).out, version);
}

// The help is text for people and goes to its own stream; the records'
// stream gets nothing from it.
TEST(CheckCommand, HelpAndMessagesGoToTheirOwnStreams) {
    testing_support::PiecewiseSource in("0901234567\r\n");
    std::ostringstream out, help, err;
    EXPECT_EQ(runCheckCommand({"--help"}, {in, out, help, err}), 0);
    EXPECT_TRUE(help.str().starts_with("Usage: numvora-check ")) << help.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");

    help.str("");
    EXPECT_EQ(runCheckCommand({}, {in, out, help, err}), 1);
    EXPECT_EQ(out.str(), "0901234567 → エラー\n");
    EXPECT_EQ(err.str(), "numvora-check: -:1: 11桁で入力してください。\n");
    EXPECT_EQ(help.str(), "");
}

// A file is opened by the whole Unicode name its argument spells, also with
// characters that no ANSI code page of Windows holds together, and is named
// so in the messages.
TEST(CheckCommand, FileNamesOutsideTheAnsiCodePage) {
    const testing_support::TemporaryFolder temporary;
    const fs::path& folder = temporary.path();
    const std::string name = "番号①é한😀.txt";
    const fs::path path = folder / fs::path(std::u8string(name.begin(), name.end()));
    std::ofstream(path, std::ios::binary) << "09012345678\r\n0901234567\r\n";
    const std::string folderName = [&] {
        const std::u8string u8 = folder.u8string();
        return std::string(u8.begin(), u8.end());
    }();
    const std::string full = folderName + "/" + name;

    const CommandResult found = runCommand({full});
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.out, "09012345678 → ツーカーセルラー 東海\n0901234567 → エラー\n");
    EXPECT_EQ(found.err, "numvora-check: " + full + ":2: 11桁で入力してください。\n");

    const std::string missing = folderName + "/番号é한😀-missing.txt";
    const CommandResult notFound = runCommand({missing});
    EXPECT_EQ(notFound.status, 2);
    EXPECT_EQ(notFound.err, "numvora-check: " + missing + ": No such file or directory\n");
}

TEST(CheckCommand, LinesTooLongOrUnwritableAreReported) {
    const CommandResult tooLong = runCommand({}, std::string(40000, '0') + "\r\n09012345678");
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_EQ(tooLong.err, "numvora-check: -:1: line too long to check (over 32767 characters)\n");
    EXPECT_TRUE(tooLong.out.ends_with(" → エラー\n09012345678 → ツーカーセルラー 東海\n"));

    // Whether held whole or streamed through in pieces, a line over the
    // limit is written unchanged, in CSV always quoted, and reported once.
    const std::string kanji = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "\x82\xA0";  // あ
        return s;
    }();
    const struct {
        std::vector<std::string> args;
        std::string line;
        std::string record;
    } overLimit[] = {
        {{}, std::string(40000, '7'), std::string(40000, '7') + " → エラー\n"},
        {{}, std::string(3000000, '7'), std::string(3000000, '7') + " → エラー\n"},
        {{"--encoding", "cp932"}, kanji, kanji + " \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n"},
        // A quote put before a long string with append, not with
        // `"\"" + std::string(...)`: g++ 12 at -O3 warns of a memcpy overlap
        // inside that insert that cannot happen (-Wrestrict, GCC bug 105329).
        {{"--format", "csv"},
         std::string(40000, '7'),
         std::string(1, '"').append(40000, '7') + "\",エラー\n"},
        {{"--format", "csv"},
         std::string(3000000, '7') + "\",",
         std::string(1, '"').append(3000000, '7') + "\"\",\",エラー\n"},
    };
    for (const auto& c : overLimit) {
        const CommandResult r = runCommand(c.args, "x\r\n" + c.line + "\r\n09012345678\r\n");
        // The records around it as they are without it.
        const std::string around = runCommand(c.args, "x\r\n09012345678\r\n").out;
        const std::size_t at = around.find("09012345678");
        EXPECT_TRUE(r.out == around.substr(0, at) + c.record + around.substr(at))
            << testing::PrintToString(c.args) << c.line.size();
        EXPECT_EQ(r.err,
                  "numvora-check: -:1: 数字を入力してください。\n"
                  "numvora-check: -:2: line too long to check (over 32767 characters)\n");
        EXPECT_EQ(r.status, 1);
    }

    // A character that code page 932 cannot hold is not dropped in silence.
    const CommandResult unwritable =
        runCommand({"--encoding", "cp932"}, "\xEF\xBB\xBF\xF0\x9F\x98\x80x\xC2\xA5\r\n");
    EXPECT_EQ(unwritable.out, "?x? \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n");
    EXPECT_NE(unwritable.err.find("-:1: U+1F600 cannot be written in code page 932"), std::string::npos)
        << unwritable.err;
    EXPECT_EQ(unwritable.status, 2);
}

// What Mac and Linux input methods type where code page 932 has a character
// of its own is written as that character (the bytes glibc's iconv writes),
// in the list and in a CSV's fields, with no "?" and no exit 2 for it; a
// character without one still is "?", named, with exit 2.
TEST(CheckCommand, Cp932OutputWritesItsOwnFormOfWhatOtherSystemsType) {
    const std::string kTuKa =
        "\x83\x63\x81\x5B\x83\x4A\x81\x5B\x83\x5A\x83\x8B\x83\x89\x81\x5B \x93\x8C\x8A\x43";
    const std::string kError = "\x83\x47\x83\x89\x81\x5B";  // エラー
    expectRuns({{{"--lenient", "--encoding", "cp932"},
                 "090\u22121234\u22125678\r\n\u301C\u2016\u2014\u00A2\u00A3\u00AC\r\n",
                 1,
                 "090\x81\x7C"
                 "1234\x81\x7C"
                 "5678 \x81\xA8 " +
                     kTuKa +
                     "\r\n"
                     "\x81\x60\x81\x61\x81\x5C\x81\x91\x81\x92\x81\xCA \x81\xA8 " +
                     kError + "\r\n",
                 "numvora-check: -:2: 数字を入力してください。\n"},
                {{"--lenient", "--column", "電話", "--encoding", "cp932"},
                 "名前,電話\r\n山田\u301C,090\u22121234\u22125678\r\n\u00A3\u00AC,09012345678\r\n",
                 0,
                 "\x96\xBC\x91\x4F,\x93\x64\x98\x62,answer,number\r\n"
                 "\x8E\x52\x93\x63\x81\x60,090\x81\x7C"
                 "1234\x81\x7C"
                 "5678," +
                     kTuKa +
                     ",09012345678\r\n"
                     "\x81\x92\x81\xCA,09012345678," +
                     kTuKa + ",09012345678\r\n",
                 ""}});

    const CommandResult unholdable = runCommand({"--encoding", "cp932"}, "\u301C\u00E9\u2212\r\n");
    EXPECT_EQ(unholdable.out, "\x81\x60?\x81\x7C \x81\xA8 " + kError + "\r\n");
    EXPECT_NE(unholdable.err.find("-:1: U+00E9 cannot be written in code page 932"), std::string::npos)
        << unholdable.err;
    EXPECT_EQ(unholdable.status, 2);
}

// Input and output far larger than the command's pieces and buffers: no line
// is lost, doubled or split where a piece ends.
TEST(CheckCommand, LargeInputKeepsEveryLine) {
    std::string input, expected;
    for (int i = 0; i < 150000; ++i) {
        input += i % 3 == 0 ? "09012345678\r\n" : i % 3 == 1 ? "\r" : "0901234567\n";
        expected += i % 3 == 0   ? "09012345678 → ツーカーセルラー 東海\n"
                    : i % 3 == 1 ? " → エラー\n"
                                 : "0901234567 → エラー\n";
    }
    const CommandResult r = runCommand({}, input);
    EXPECT_TRUE(r.out == expected) << "output differs; sizes " << r.out.size() << " and " << expected.size();
    EXPECT_TRUE(r.err.ends_with("numvora-check: -:150000: 11桁で入力してください。\n"));
}

}  // namespace
}  // namespace numvora::cli
