#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/piecewise_source.h"
#include "tests/support/temporary_folder.h"
#include "textio/input_file.h"
#include "textio/line_reader.h"
#include "textio/unicode_forms.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace numvora::textio {
namespace {

using namespace std::string_literals;

// The lines handed on, a line in pieces put together again, and how each
// came.
struct Collected final : LineSink {
    void line(const LineText& text, LinePart part) override {
        std::u16string widened;
        current += text.utf16(widened);
        if (text.isAscii()) asciiPieces.emplace_back(text.ascii());
        pieceSizes.push_back(text.size());
        if (part == LinePart::OverLimit) {
            pieces += 1;
            return;
        }
        if (part == LinePart::OverLimitEnd) pieces += 1;
        lines.push_back(current);
        inPieces.push_back(pieces);
        current.clear();
        pieces = 0;
    }
    std::vector<std::u16string> lines;
    std::vector<int> inPieces;  // 0 for a whole line
    std::vector<std::string> asciiPieces;
    std::vector<std::size_t> pieceSizes;
    std::u16string current;
    int pieces = 0;
};

Collected readInPieces(std::string_view bytes, std::size_t pieceSize, std::size_t limit = kNoLineLimit,
                       UnmarkedReading unmarked = UnmarkedReading::Auto) {
    auto codec = makeCp932Codec();
    LineChunkReader reader(*codec, limit, unmarked);
    Collected collected;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        reader.feed(bytes.substr(at, pieceSize), collected);
    reader.finish(collected);
    return collected;
}

struct ReadCase {
    std::string bytes;
    std::vector<std::u16string> lines;
};

const std::vector<ReadCase>& readCases() {
    static const std::vector<ReadCase> cases = {
        {"", {}},
        {"09012345678", {u"09012345678"}},
        {"a\r\nb\r\n", {u"a", u"b"}},
        {"a\rb\r", {u"a", u"b"}},
        {"a\nb\n", {u"a", u"b"}},  // Unix line ends are line ends too
        {"a\r\r\nb", {u"a", u"", u"b"}},
        {"a\n\rb", {u"a", u"", u"b"}},
        {"\r\n", {u""}},
        {"\r\n\r\n", {u"", u""}},
        {" 090 \t\r\n\r\n", {u" 090 \t", u""}},  // nothing trimmed, empty lines kept
        {"\x82\x4F\x82\x58\r\n\x81\x60", {u"０９", u"\uFF5E"}},
        {"\x81\r\nx", {u"\uFFFD", u"x"}},
        {"\xEF\xBB\xBF\xEF\xBC\x90\r\n\xE2\x86\x92", {u"０", u"→"}},  // UTF-8 mark
        // A line that is ill-formed UTF-8 is read as code page 932 where
        // that reads it, else with U+FFFD.
        {"\xEF\xBB\xBF"
         "a\xC3(\n\xC3\xFF",
         {u"aﾃ(", u"\uFFFD\uFFFD"}},
        {"\xFF\xFE"
         "0\0\r\0\n\0\x10\xFF"s,
         {u"0", u"０"}},  // UTF-16LE mark
        {"\xFE\xFF\0"
         "0\0\n\xD8\x3D\xDE\x00"s,
         {u"0", u"\U0001F600"}},  // UTF-16BE mark
        {"\xEF\xBB\xBF", {}},
        // No mark: UTF-8 when the bytes are well-formed UTF-8, as a terminal
        // or an editor writes them; ASCII lines before read the same.
        {"090\r\n\xEF\xBC\x90\xEF\xBC\x99\n\xE2\x86\x92", {u"090", u"０９", u"→"}},
        {"\xEF\xBC\x90\r\n\xF0\x9F\x98\x80", {u"０", u"\U0001F600"}},
        // ... and code page 932 when the first line that is not ASCII is
        // not; a later line that only UTF-8 reads is UTF-8.
        {"090\n\x82\xA0\xEF\xBC\x90\n\xE2\x86\x92", {u"090", u"あ\uFFFD\uFFFD", u"→"}},
        {"\xFF\xFE"
         "a",
         {u"\uFFFD"}},  // odd byte count
    };
    return cases;
}

// Pieces may end anywhere: inside a mark, a double-byte character, a UTF-16
// unit, or between CR and LF.
TEST(LineReader, SplitsAndDecodesTheSameInPiecesOfAnySize) {
    for (const auto& c : readCases()) {
        for (std::size_t pieceSize :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, c.bytes.size() + 1}) {
            const Collected read = readInPieces(c.bytes, pieceSize);
            EXPECT_EQ(read.lines, c.lines)
                << testing::PrintToString(c.bytes) << " in pieces of " << pieceSize;
        }
    }
}

// Plain ASCII lines of a byte encoding come as their bytes, never widened;
// any other line decoded.
TEST(LineReader, AsciiLinesComeAsTheirBytes) {
    const Collected read = readInPieces("09012345678\r\n\x82\x4F\r\n\x82\xA0x", 100);
    EXPECT_EQ(read.lines, (std::vector<std::u16string>{u"09012345678", u"０", u"あx"}));
    EXPECT_EQ(read.asciiPieces, (std::vector<std::string>{"09012345678"}));
}

// A line longer than the limit is handed on in pieces as it arrives, never
// held whole; its pieces put together are the line, no character split,
// whatever the encoding and wherever the input's pieces end.
TEST(LineReader, ALineOverTheLimitComesInPiecesWithoutSplittingACharacter) {
    const auto repeat = [](std::string_view unit, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += unit;
        return s;
    };
    const auto repeatText = [](std::u16string_view unit, int times) {
        std::u16string s;
        for (int i = 0; i < times; ++i) s += unit;
        return s;
    };
    const struct {
        const char* name;
        std::string line;     // the long line's bytes
        std::u16string text;  // its text
        std::string mark;
    } cases[] = {
        {"ASCII", std::string(5000, '7'), std::u16string(5000, u'7'), ""},
        {"code page 932",
         repeat("\x82\xA0"
                "a",
                2000),
         repeatText(u"あa", 2000), ""},
        {"UTF-8",
         repeat("\xE3\x81\x82"
                "\xF0\x9F\x98\x80",
                1000),
         repeatText(u"あ\U0001F600", 1000), "\xEF\xBB\xBF"},
        {"UTF-8 without a mark",
         repeat("\xE3\x81\x82"
                "\xF0\x9F\x98\x80",
                1000),
         repeatText(u"あ\U0001F600", 1000), ""},
        {"UTF-16", repeat("\x3D\xD8\x00\xDE"s, 2000), repeatText(u"\U0001F600", 2000), "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        const std::string lineEnd = c.mark == "\xFF\xFE" ? "\r\0\n\0"s : "\r\n";
        const std::string shortLine = c.mark == "\xFF\xFE" ? "1\0"s : "1";
        std::string bytes = c.mark;
        bytes.append(shortLine).append(lineEnd).append(c.line).append(lineEnd).append(shortLine);
        for (std::size_t pieceSize : {std::size_t{7}, std::size_t{100}, std::size_t{1001}}) {
            const Collected read = readInPieces(bytes, pieceSize, 300);
            ASSERT_EQ(read.lines.size(), 3U) << c.name << " in pieces of " << pieceSize;
            EXPECT_EQ(read.lines[0], u"1");
            EXPECT_TRUE(read.lines[1] == c.text) << c.name << " in pieces of " << pieceSize;
            EXPECT_EQ(read.lines[2], u"1");
            EXPECT_EQ(read.inPieces[0], 0);
            EXPECT_GT(read.inPieces[1], 2) << c.name;
            EXPECT_EQ(read.inPieces[2], 0);
            // Never more held than three bytes for each character of the
            // limit and one input piece.
            for (const std::size_t size : read.pieceSizes)
                EXPECT_LE(size, std::size_t{900} + pieceSize) << c.name;
        }
    }
    // At the limit a line still comes whole.
    const Collected atLimit = readInPieces(std::string(300, '0') + "\r\n", 7, 300);
    EXPECT_EQ(atLimit.inPieces, std::vector<int>{0});
    // A line that ends as soon as it is over the limit ends its pieces with
    // an empty last piece.
    const Collected endsAtEnd = readInPieces(std::string(700, '0'), 700, 300);
    EXPECT_EQ(endsAtEnd.lines, std::vector<std::u16string>{std::u16string(700, u'0')});
    EXPECT_EQ(endsAtEnd.inPieces, std::vector<int>{2});
}

// A source scripted piece by piece, each read giving the next piece.
class ScriptedSource final : public ByteSource {
public:
    explicit ScriptedSource(std::deque<std::string> script) : script_(std::move(script)) {}
    std::size_t read(std::span<char> buffer) override {
        if (script_.empty()) return 0;
        if (script_.front() == "fail") throw ReadFailure("Input/output error");
        const std::string piece = script_.front();
        script_.pop_front();
        std::copy(piece.begin(), piece.end(), buffer.begin());
        return piece.size();
    }

private:
    std::deque<std::string> script_;
};

// Without a mark the input is judged from its first non-ASCII line alone:
// from that byte to the line's end (or, of a line too long to hold whole,
// a fixed number of bytes), never from what was read with it, so that the
// judgement is the same however the input is cut into pieces.
TEST(LineReader, JudgesAnUnmarkedInputFromItsFirstNonAsciiLine) {
    using E = LineEncoding;
    const std::string longUtf8 = [] {
        std::string s;
        for (int i = 0; i < 6; ++i) s += "\xE3\x81\x82";
        return s;
    }();
    const struct {
        std::string held;
        char before;
        bool atEnd;
        std::size_t limit;
        std::optional<E> judged;
    } cases[] = {
        {"\xEF\xBC\x90", 0, false, kNoLineLimit, std::nullopt},  // the line may go on
        {"\xEF\xBC\x90\n", 0, false, kNoLineLimit, E::Utf8},
        {"\xEF\xBC\x90", 0, true, kNoLineLimit, E::Utf8},
        {"\xEF\xBC\x90\n\x82\xA0\n", 0, false, kNoLineLimit, E::Utf8},  // the next line does not count
        {"\x82\xA0\n\xEF\xBC\x90\n", 0, false, kNoLineLimit, E::Cp932},
        {"\xEF\xBC", 0, true, kNoLineLimit, E::Cp932},  // nothing more comes
        {"\x82\x4F\r", 0, false, kNoLineLimit, E::Cp932},
        {"\xC3\xBD\n", 0, false, kNoLineLimit, E::Cp932},       // "ﾃｽ", not a lone "ý"
        {"\xC3\xBCller\n", 'M', false, kNoLineLimit, E::Utf8},  // "Müller"
        {"\xC3\xBCller\n", 0, false, kNoLineLimit, E::Utf8},
        {"\xC3\xBC\n", 'M', false, kNoLineLimit, E::Utf8},         // "Mü"
        {"\xC3\xBC\n", 0, false, kNoLineLimit, E::Cp932},          // "ﾃｼ"
        {"\xED\xA0\x80\n", 0, false, kNoLineLimit, E::Cp932},      // a surrogate
        {"\xC0\xAF\n", 0, false, kNoLineLimit, E::Cp932},          // overlong
        {"\xF4\x90\x80\x80\n", 0, false, kNoLineLimit, E::Cp932},  // beyond U+10FFFF
        // A line too long to be held whole is judged from its first bytes.
        {longUtf8.substr(0, 15), 0, false, 5, std::nullopt},
        {longUtf8, 0, false, 5, E::Utf8},
        {longUtf8 + "\x82\xA0", 0, false, 5, E::Utf8},
        {"\x82" + longUtf8.substr(1), 0, false, 5, E::Cp932},
    };
    for (const auto& c : cases) {
        const auto judged = LineChunkReader::judgeUnmarked(c.held, 0, c.before, c.atEnd, c.limit);
        EXPECT_EQ(judged ? std::optional(judged->encoding) : std::nullopt, c.judged)
            << testing::PrintToString(c.held);
    }

    // Read: the line before the first non-ASCII byte is handed on with the
    // piece that ends it; that byte's line waits for its end; a later line
    // that only the other encoding reads is read in it and counted.
    auto codec = makeCp932Codec();
    const auto readScripted = [&](std::deque<std::string> script) {
        ScriptedSource source(std::move(script));
        LineChunkReader reader(*codec);
        Collected read;
        std::vector<std::size_t> linesAfterPieces;
        readLines(source, reader, read, [&] { linesAfterPieces.push_back(read.lines.size()); });
        return std::tuple(read.lines, linesAfterPieces, reader.otherReadings());
    };
    const auto [utf8Lines, utf8Pieces, utf8Other] =
        readScripted({"090\n\xEF", "\xBC", "\x90\n", "x\x82\xA0\n", "\xFF\n"});
    EXPECT_EQ(utf8Lines, (std::vector<std::u16string>{u"090", u"０", u"xあ", u"\uFFFD"}));
    EXPECT_EQ(utf8Pieces, (std::vector<std::size_t>{1, 1, 2, 3, 4}));
    EXPECT_EQ(utf8Other.lines, 1U);
    EXPECT_EQ(utf8Other.firstLine, 3U);
    EXPECT_EQ(utf8Other.encoding, LineEncoding::Cp932);
    const auto [cp932Lines, cp932Pieces, cp932Other] =
        readScripted({"090\n", "\x82\x4F\n", "\xEF\xBC\x90\n", "\xE6\x9D\xB1\n"});
    EXPECT_EQ(cp932Lines, (std::vector<std::u16string>{u"090", u"０", u"０", u"東"}));
    EXPECT_EQ(cp932Pieces, (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(cp932Other.lines, 2U);
    EXPECT_EQ(cp932Other.firstLine, 3U);
    EXPECT_EQ(cp932Other.encoding, LineEncoding::Utf8);
}

// The text of a file does not depend on the pieces it is read in: inputs
// whose lines are in both encodings, whose first non-ASCII line is far
// into the input or too long to hold, read in pieces of random sizes, give
// the lines of one read of the whole.
TEST(LineReader, TheTextOfAnInputIsTheSameInAnyPieces) {
    const auto utf8 = [](std::u16string_view text) {
        std::string bytes;
        appendUtf16AsUtf8(text, bytes);
        return bytes;
    };
    auto codec = makeCp932Codec();
    std::string mixed;
    for (int i = 0; i < 3000; ++i) mixed += utf8(u"０９０１２３４５６７８ 山田\r\n");
    mixed += "\x82\x4F\x82\x58\x8E\x52\x93\x63\r\n" + utf8(u"ﾕｷ Müller\n") + "\xD5\xB7\n";
    const std::string halfWidth =
        "0901\r\n\xD5\xB7\r\n\xCF\xB7,\xD0\xB6\r\n\xCF\xB2\xC5\xBD\r\n" + utf8(u"Zoë\r\n");
    const std::string european = utf8(u"Müller\nJosé\nСоколов\nΣοφία\n") + "\xD5\xB7\n\x82\xA0\n";
    const std::string longFirst =
        std::string(20, '1') + utf8(u"山田") + std::string(50, 'x') + "\n\x82\xA0\n";
    // Lines longer than the limit that the other encoding reads as it
    // plausibly is: ýkei's in code page 932, 聖 over and over in UTF-8.
    const std::string longOther =
        "e\n\xC3\xBD\x01"
        "ei\n\xC3\xBDkei's090e\n";
    std::string longInvalidUtf8 =
        "\xEF\xBB\xBF"
        "a\n";
    for (int i = 0; i < 20; ++i) longInvalidUtf8 += "\x90\xA9";
    longInvalidUtf8 += "\n";
    const struct {
        const char* what;
        std::string bytes;
        std::size_t limit;
    } inputs[] = {
        {"UTF-8 with code page 932 past 128 KiB", mixed, kNoLineLimit},
        {"half-width names", halfWidth, kNoLineLimit},
        {"European names", european, kNoLineLimit},
        {"a first non-ASCII line over the limit", longFirst, 10},
        {"a later line over the limit, code page 932", longOther, 2},
        {"a later line over the limit, UTF-8", longInvalidUtf8, 4},
    };
    std::mt19937 random(2024);
    for (const auto& input : inputs) {
        const Collected whole = readInPieces(input.bytes, input.bytes.size(), input.limit);
        for (int run = 0; run < 30; ++run) {
            std::vector<std::size_t> sizes(1 + random() % 8);
            for (std::size_t& size : sizes) size = 1 + random() % (run % 3 == 0 ? 7 : 70000);
            testing_support::PiecewiseSource source(input.bytes, sizes);
            LineChunkReader reader(*codec, input.limit);
            Collected read;
            readLines(source, reader, read);
            EXPECT_EQ(read.lines, whole.lines) << input.what << ", pieces " << testing::PrintToString(sizes);
        }
    }
    // What they read as.
    EXPECT_EQ(readInPieces(mixed, 7).lines[3000], u"０９山田");
    EXPECT_EQ(readInPieces(mixed, 7).lines[3001], u"ﾕｷ Müller");
    EXPECT_EQ(readInPieces(mixed, 7).lines[3002], u"ﾕｷ");
    EXPECT_EQ(readInPieces(halfWidth, 5).lines,
              (std::vector<std::u16string>{u"0901", u"ﾕｷ", u"ﾏｷ,ﾐｶ", u"ﾏｲﾅｽ", u"Zoë"}));
    EXPECT_EQ(readInPieces(european, 3).lines,
              (std::vector<std::u16string>{u"Müller", u"José", u"Соколов", u"Σοφία", u"շ", u"あ"}));
    // A line longer than the limit is read in the input's encoding, whether
    // it comes whole or in pieces.
    EXPECT_EQ(readInPieces(longOther, longOther.size(), 2).lines.at(2), u"ﾃｽkei's090e");
    std::u16string invalidUtf8;
    appendUtf8AsUtf16(longInvalidUtf8.substr(5, 40), invalidUtf8);
    EXPECT_EQ(readInPieces(longInvalidUtf8, longInvalidUtf8.size(), 4).lines.at(1), invalidUtf8);
}

// A reading forced for unmarked input; a mark still says the encoding.
TEST(LineReader, AForcedReadingHoldsForUnmarkedInputOnly) {
    auto codec = makeCp932Codec();
    std::u16string mojibake;
    codec->decode("\xEF\xBC\x90", mojibake);
    const struct {
        UnmarkedReading reading;
        std::string bytes;
        std::vector<std::u16string> lines;
    } cases[] = {
        {UnmarkedReading::Cp932, "\xEF\xBC\x90", {mojibake}},
        {UnmarkedReading::Utf8, "\x82\x4F\n\xEF\xBC\x90", {u"\uFFFDO", u"０"}},
        {UnmarkedReading::Cp932, "\xEF\xBB\xBF\xEF\xBC\x90", {u"０"}},
        {UnmarkedReading::Utf8, "\xFF\xFE\x10\xFF"s, {u"０"}},
    };
    for (const auto& c : cases) {
        for (const std::size_t pieceSize : {std::size_t{1}, c.bytes.size()}) {
            EXPECT_EQ(readInPieces(c.bytes, pieceSize, kNoLineLimit, c.reading).lines, c.lines)
                << testing::PrintToString(c.bytes) << " in pieces of " << pieceSize;
        }
    }
}

struct Events final : LineSink {
    void line(const LineText& text, LinePart) override {
        std::u16string widened;
        const auto t = text.utf16(widened);
        log.emplace_back(t.begin(), t.end());
    }
    std::vector<std::string> log;
};

// Every complete line is handed on before the hook that follows its piece,
// so that a caller can answer it before the next read waits; a read failure
// hands on no cut-short line.
// The count of line ends is the number of lines a reader hands on, with a
// CR LF pair on either side of each eight-byte word and at the ends.
TEST(LineReader, CountLineEndsCountsTheLinesAReaderHandsOn) {
    std::string mixed;
    for (int i = 0; i < 300; ++i)
        mixed += std::string(static_cast<std::size_t>(i % 11), 'x') + (i % 3 == 0   ? "\r\n"
                                                                       : i % 3 == 1 ? "\r"
                                                                                    : "\n");
    const std::string cases[] = {
        "",
        "\n",
        "\r",
        "\r\n",
        "\n\r",
        "\r\r\n\n",
        "1234567\r\n",
        "123456\r\n",
        "1234567\r\n\r\n1234\r",
        std::string(16, '\r'),
        std::string(15, '\n') + "\r",
        "\x82\xA0\r\n\xEF\xBC\x90\n",
        mixed,
    };
    for (const std::string& bytes : cases) {
        const Collected read = readInPieces(bytes + "x", bytes.size() + 1);  // x: no line ends at the end
        EXPECT_EQ(countLineEnds(bytes) + 1, read.lines.size()) << testing::PrintToString(bytes);
    }
}

TEST(LineReader, ReadLinesHandsOnEveryCompleteLineAfterItsPiece) {
    auto codec = makeCp932Codec();
    {
        ScriptedSource source({"a\nb", "c\n", "d"});
        LineChunkReader reader(*codec);
        Events events;
        readLines(source, reader, events, [&] { events.log.emplace_back("(piece)"); });
        EXPECT_EQ(events.log, (std::vector<std::string>{"a", "(piece)", "bc", "(piece)", "(piece)", "d"}));
    }
    {
        ScriptedSource source({"a\nb", "fail"});
        LineChunkReader reader(*codec);
        Events events;
        EXPECT_THROW(readLines(source, reader, events), ReadFailure);
        EXPECT_EQ(events.log, std::vector<std::string>{"a"});
    }
}

using InputFiles = testing_support::FolderTest;

TEST_F(InputFiles, ReadsAFileAndFailsWithAReason) {
    const auto path = folder_ / "numbers.txt";
    std::ofstream(path, std::ios::binary) << "09012345678\r\n\x82\x4F\r\n";
    auto codec = makeCp932Codec();
    InputFile file = InputFile::open(path, InputFile::Accept::RegularFileOnly);
    LineChunkReader reader(*codec);
    Collected read;
    readLines(file, reader, read);
    EXPECT_EQ(read.lines, (std::vector<std::u16string>{u"09012345678", u"０"}));

    const struct {
        std::filesystem::path path;
        const char* reason;
    } failures[] = {{folder_, "Is a directory"}, {folder_ / "missing.txt", "No such file or directory"}};
    for (const auto& f : failures) {
        for (const auto accept : {InputFile::Accept::RegularFileOnly, InputFile::Accept::AnyReadable}) {
            try {
                InputFile::open(f.path, accept);
                ADD_FAILURE() << f.path << " was opened";
            } catch (const ReadFailure& failure) {
                EXPECT_STREQ(failure.what(), f.reason) << f.path;
            }
        }
    }
}

TEST_F(InputFiles, TheSameFileHasTheSameIdentityUnderEveryName) {
    const auto a = folder_ / "a.txt";
    const auto b = folder_ / "b.txt";
    std::ofstream(a) << "1";
    std::ofstream(b) << "1";
    std::filesystem::create_hard_link(a, folder_ / "a-again.txt");
    const auto identity = [](const std::filesystem::path& p) {
        return InputFile::open(p, InputFile::Accept::RegularFileOnly).identity();
    };
    ASSERT_TRUE(identity(a).has_value());
    EXPECT_EQ(identity(a), identity(folder_ / "a-again.txt"));
    EXPECT_NE(identity(a), identity(b));
}

#ifndef _WIN32
// A named pipe without a writer: a drop's open refuses it at once instead of
// waiting for ever; a command's open reads what a writer sends.
TEST_F(InputFiles, ANamedPipeIsRefusedAtOnceOrReadAsAPipe) {
    const auto fifo = folder_ / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* device : {fifo.c_str(), "/dev/null"}) {
        EXPECT_THROW(InputFile::open(device, InputFile::Accept::RegularFileOnly), ReadFailure) << device;
    }

    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "09012345678\n"; });
    InputFile pipe = InputFile::open(fifo, InputFile::Accept::AnyReadable);
    auto codec = makeCp932Codec();
    LineChunkReader reader(*codec);
    Collected read;
    readLines(pipe, reader, read);
    writer.join();
    EXPECT_EQ(read.lines, std::vector<std::u16string>{u"09012345678"});
    EXPECT_FALSE(pipe.identity().has_value());
}
#endif

}  // namespace
}  // namespace numvora::textio
