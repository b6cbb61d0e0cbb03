#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/block_cutter.h"
#include "textio/csv_reader.h"
#include "textio/line_ends.h"
#include "textio/line_reader.h"

namespace numvora::textio {
namespace {

using namespace std::string_literals;

// The command's limit: a line of up to so many UTF-16 code units is held whole.
constexpr std::size_t kLimit = 32767;

// The lines handed on, a line in pieces put together again.
struct Lines final : LineSink {
    void line(const LineText& text, LinePart part) override {
        std::u16string widened;
        current += text.utf16(widened);
        if (part == LinePart::OverLimit) return;
        all.push_back(current);
        current.clear();
    }
    std::vector<std::u16string> all;
    std::u16string current;
};

// Reads bytes, given as pieces, with reader to its end; what is read
// collects in the reading's own sink.
using Reading = std::function<void(LineChunkReader& reader, const std::vector<std::string_view>& pieces)>;

Reading linesInto(Lines& lines) {
    return [&lines](LineChunkReader& reader, const std::vector<std::string_view>& pieces) {
        for (const std::string_view piece : pieces) reader.feed(piece, lines);
        reader.finish(lines);
    };
}

// Each record as its fields.
struct Records final : CsvRecordSink {
    void record(const CsvRecordPart& part) override {
        std::vector<std::u16string> fields;
        for (std::size_t i = 0; i < part.fieldCount(); ++i) fields.emplace_back(part.field(i));
        all.push_back(fields);
    }
    std::vector<std::vector<std::u16string>> all;
};

Reading recordsInto(Records& records, char delimiter) {
    return [&records, delimiter](LineChunkReader& reader, const std::vector<std::string_view>& pieces) {
        reader.reportLineEnds();
        CsvReader csv(reader, static_cast<char16_t>(delimiter), records, kLimit);
        for (const std::string_view piece : pieces) reader.feed(piece, csv);
        reader.finish(csv);
        csv.finish();
    };
}

void readWhole(std::string_view input, std::size_t lineLimit, const Reading& read) {
    auto codec = makeCp932Codec();
    LineChunkReader reader(*codec, lineLimit);
    read(reader, {input});
}

struct Cut {
    std::vector<std::string> blocks;
    bool oneReader = false;
};

// Reads input into the cutter as the command does, in pieces of the
// cutter's size: each block is read by a reader of its own, and from a
// OneReader step on one reader reads the rest.
Cut cutAndRead(BlockCutter cutter, std::string_view input, std::size_t lineLimit, const Reading& read) {
    auto codec = makeCp932Codec();
    Cut cut;
    std::size_t at = 0;
    for (;;) {
        const std::span<char> space = cutter.prepare();
        const std::size_t got = std::min(space.size(), input.size() - at);
        std::copy_n(input.data() + at, got, space.data());
        at += got;
        const BlockCutter::Step step = got == 0 ? cutter.finish() : cutter.commit(got);
        if (step == BlockCutter::Step::Block) {
            cut.blocks.push_back(cutter.block());
            // A block cut before the end ends with a line end.
            if (got != 0) {
                EXPECT_TRUE(isLineEnd(cut.blocks.back().back()));
            }
            LineChunkReader reader(*codec, lineLimit, cutter.reading());
            read(reader, {cut.blocks.back()});
        }
        if (step == BlockCutter::Step::OneReader) {
            cut.oneReader = true;
            LineChunkReader reader = cutter.reader(*codec);
            read(reader, {cutter.rest(), input.substr(at)});
            break;
        }
        if (got == 0) break;
    }
    return cut;
}

struct Case {
    const char* what;
    std::string input;
    std::size_t lineLimit = kLimit;
    bool oneReader = false;  // at every piece size
};

const std::vector<Case> kLineCases = {
    {"every line end, the last line unended", "090\r\n080\r070\n\n\r\r\n020"},
    {"a line end at the very end", "1\r\n2\r\n"},
    {"a UTF-8 mark",
     "\xEF\xBB\xBF"
     "09012345678\r\n\xE6\x9D\xB1\r\n"},
    {"unmarked code page 932 after ASCII lines", "a\r\nb\n\x93\x8c\x8b\x9e\r\nc\r\n"},
    {"unmarked UTF-8 after ASCII lines", "a\nb\r\n\xE6\x9D\xB1\xE4\xBA\xAC\rz"},
    {"code page 932 and half-width lines in UTF-8", "a\n\xEF\xBC\x90\n\x82\xA0\n\xD5\xB7\nM\xC3\xBCller\n"},
    {"half-width names first", "\xD5\xB7\r\n\xE6\x9D\xB1\r\n\xCF\xB7\r\n\x82\xA0"},
    {"UTF-16 goes to one reader",
     "\xFF\xFE"
     "a\0\r\0\n\0b\0"s,
     kLimit, true},
    {"an unended line longer than the limit goes to one reader", "1\r\n2\r\n0123456789012345678", 4, true},
    {"nothing", ""},
};

TEST(BlockCutter, BlocksOfLinesReadAsTheWholeInputReads) {
    for (const Case& c : kLineCases) {
        Lines whole;
        readWhole(c.input, c.lineLimit, linesInto(whole));
        for (const std::size_t pieceSize : {1, 2, 3, 5, 64}) {
            Lines lines;
            const Cut cut = cutAndRead(BlockCutter::ofLines(UnmarkedReading::Auto, c.lineLimit, pieceSize),
                                       c.input, c.lineLimit, linesInto(lines));
            EXPECT_EQ(lines.all, whole.all) << c.what << ", pieces of " << pieceSize;
            if (c.oneReader) {
                EXPECT_TRUE(cut.oneReader) << c.what << ", pieces of " << pieceSize;
            }
        }
    }
}

TEST(BlockCutter, ACrLfPartedBetweenPiecesIsOneLineEnd) {
    // Pieces of 2: "1\r" then "\n2"; the LF makes no empty line.
    Lines lines;
    const Cut cut = cutAndRead(BlockCutter::ofLines(UnmarkedReading::Auto, kLimit, 2), "1\r\n2", kLimit,
                               linesInto(lines));
    EXPECT_EQ(lines.all, (std::vector<std::u16string>{u"1", u"2"}));
    EXPECT_EQ(cut.blocks, (std::vector<std::string>{"1\r", "2"}));
}

const std::vector<Case> kCsvCases = {
    {"line breaks inside quotes", "a,\"b\r\nc\"\r\n\"x\"\"y\",z\r\nq,\"\n\"\n"},
    {"a quote inside a field opens nothing", "a\"b,c\r\nd,\"e\rf\"\r\n"},
    {"a field quoted after a delimiter of ;", "a;\"b\r\nc\";d\re;f"},
    {"a doubled quote at a piece's end", "\"\"\"\r\"\"\n\",1\n"},
    // Past sixty-four bytes, where the quotes are counted sixty-four at a
    // time: a quote inside an unquoted field, a doubled quote parted by the
    // edge, text after a closing quote with a quote in it, line ends inside
    // and outside quotes at the edges.
    {"a quote inside a field past 64 bytes", std::string(64, '0') + ",ab\"c,\"d\r\ne\",f\r\ng\r\n"},
    {"a doubled quote parted by the edge", std::string(58, '0') + ",\"abc\"\"d\r\n" + std::string(70, '1') +
                                               "\",e\n" + std::string(50, '1') + "\"\r\nf\"\n"},
    {"a quote in text after a closing quote",
     std::string(62, '0') + ",\"x\"yz\"w,q\r\nr,\"s\nt\"\r\n" + std::string(60, '1') + "\r\nu\n"},
    {"line ends at the edges", std::string(62, '0') + ",\"\r\n" + std::string(62, '1') + "\r\n\"\r\n" +
                                   std::string(60, '2') + ",\"\"\r\n\"0123\r\n\"\"\"\"\"\n"},
};

TEST(BlockCutter, BlocksOfCsvRecordsReadAsTheWholeInputReads) {
    for (const Case& c : kCsvCases) {
        const char delimiter = c.input.find(';') != std::string::npos ? ';' : ',';
        Records whole;
        readWhole(c.input, c.lineLimit, recordsInto(whole, delimiter));
        for (const std::size_t pieceSize : {1, 2, 3, 64, 65, 129, 4096}) {
            Records records;
            cutAndRead(BlockCutter::ofCsvRecords(UnmarkedReading::Auto, delimiter, c.lineLimit, pieceSize),
                       c.input, c.lineLimit, recordsInto(records, delimiter));
            EXPECT_EQ(records.all, whole.all) << c.what << ", pieces of " << pieceSize;
        }
    }
    // A line break inside quotes is never a cut.
    Records records;
    const Cut cut = cutAndRead(BlockCutter::ofCsvRecords(UnmarkedReading::Auto, ',', kLimit, 1),
                               "a,\"b\nc\"\nd\n", kLimit, recordsInto(records, ','));
    EXPECT_EQ(cut.blocks, (std::vector<std::string>{"a,\"b\nc\"\n", "d\n"}));
}

TEST(LineEnds, CountsEachLineEndOnce) {
    const struct {
        std::string_view bytes;
        std::size_t lines;
    } cases[] = {
        {"", 0},
        {"a", 0},
        {"a\r\nb\r\n", 2},
        {"\r\r\n\n\r", 4},
        // Word boundaries: a CR that ends one eight-byte word and the LF
        // that begins the next.
        {"1234567\r\n", 1},
        {"1234567\r\r2345678\n\n", 4},
        {"\n\n\n\n\n\n\n\n\r\n\r\n\r\n\r\n", 12},
        // And of sixteen bytes: a CR LF pair parted by the edge, a CR last
        // and a lone LF first, a CR in the eight bytes past the last sixteen.
        {"0123456789abcde\r\n", 1},
        {"0123456789abcde\r\n0123456789abcd\r\r\n", 3},
        {"0123456789abcdef\n0123456789abcd\r", 2},
        {"0123456789abcde\r0123456\r\nx", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(countLineEnds(c.bytes), c.lines) << testing::PrintToString(c.bytes);
    // Long enough that the counts of every sixteenth byte are added up on
    // the way: a line end in every byte, and CR LF pairs parted by the
    // sixteen-byte edges all along.
    EXPECT_EQ(countLineEnds(std::string(8191, '\n')), 8191U);
    std::string parted = "0";
    for (int k = 0; k < 600; ++k) parted += "123456789abcde\r\n";
    EXPECT_EQ(countLineEnds(parted + "\r"), 601U);
}

}  // namespace
}  // namespace numvora::textio
