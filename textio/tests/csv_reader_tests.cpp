#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "textio/cp932_round_trip.h"
#include "textio/csv_reader.h"
#include "textio/line_reader.h"
#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

using namespace std::string_literals;

struct Record {
    std::vector<std::u16string> fields = {};
    std::size_t firstLine = 0;
    std::optional<std::size_t> unclosedQuoteLine = {};
    int parts = 1;
    bool operator==(const Record&) const = default;
};

void PrintTo(const Record& r, std::ostream* os) {
    *os << "line " << r.firstLine << " parts " << r.parts << ":";
    for (const auto& f : r.fields) {
        std::string u8;
        appendUtf16AsUtf8(f, u8);
        *os << " [" << u8 << "]";
    }
    if (r.unclosedQuoteLine) *os << " unclosed at " << *r.unclosedQuoteLine;
}

// The records handed on, a record in parts put together again; one kept
// as bytes is read as text.
struct Collected final : CsvRecordSink {
    explicit Collected(Cp932Codec& codec) : codec(codec) {}
    void record(const CsvRecordPart& given) override {
        if (given.kept) {
            EXPECT_TRUE(given.firstPart && given.lastPart) << "a record in parts is kept";
            ++keptRecords;
        }
        std::u16string text;
        std::vector<std::size_t> ends;
        const CsvRecordPart part = asText(given, codec, text, ends);
        if (part.firstPart) {
            current = Record{{}, part.firstLine, std::nullopt, 0};
            goesOn = false;
        }
        ++current.parts;
        largestPart = std::max(largestPart, part.text.size());
        for (std::size_t i = 0; i < part.fieldCount(); ++i) {
            if (i == 0 && part.continuesField) {
                EXPECT_TRUE(goesOn) << "a part continues a field that had ended";
                current.fields.back() += part.field(i);
            } else {
                current.fields.emplace_back(part.field(i));
            }
        }
        goesOn = part.fieldGoesOn;
        if (part.lastPart) {
            current.unclosedQuoteLine = part.unclosedQuoteLine;
            records.push_back(current);
        }
    }
    Cp932Codec& codec;
    std::vector<Record> records;
    int keptRecords = 0;
    Record current;
    bool goesOn = false;
    std::size_t largestPart = 0;
};

// How the lines reach the reader: all as text, or those that can be as the
// bytes read (LineChunkReader::keepBytes).
enum class Lines { Decoded, Kept };
constexpr Lines kBothWays[] = {Lines::Decoded, Lines::Kept};

Collected readCsv(std::string_view bytes, std::size_t pieceSize, std::optional<char16_t> delimiter = {},
                  std::size_t limit = 32767, Lines way = Lines::Decoded) {
    static const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    static const Cp932RoundTrip roundTrip(*codec);
    LineChunkReader lines(*codec, limit);
    lines.reportLineEnds();
    if (way == Lines::Kept) lines.keepBytes(roundTrip);
    Collected collected(*codec);
    CsvReader reader(lines, delimiter, collected, limit);
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize)
        lines.feed(bytes.substr(at, pieceSize), reader);
    lines.finish(reader);
    reader.finish();
    return collected;
}

std::string utf16le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
}

// Read as Python's csv module reads them, whatever the pieces in which the
// bytes arrive: every piece size from 1 byte up, so that pieces end between
// CR and LF, inside quotes and inside characters.
TEST(CsvReader, ReadsFieldsAsPythonsCsvModuleDoesInPiecesOfAnySize) {
    const struct {
        std::string bytes;
        std::vector<Record> records;
    } cases[] = {
        {"a,b,c\r\nd,,f", {{{u"a", u"b", u"c"}, 1}, {{u"d", u"", u"f"}, 2}}},
        {"a,b\n\nc\r\r\n", {{{u"a", u"b"}, 1}, {{}, 2}, {{u"c"}, 3}, {{}, 4}}},  // empty lines: no fields
        {"\"x,y\",\"say \"\"hi\"\"\",\"\"\n", {{{u"x,y", u"say \"hi\"", u""}, 1}}},
        // Line ends inside quotes are kept as they were; the record's first
        // line counts.
        {"n,\"1\r\n2\n3\r4\"\r\nm\r\n", {{{u"n", u"1\r\n2\n3\r4"}, 1}, {{u"m"}, 5}}},
        // A quote inside an unquoted field is text; text after a closing
        // quote joins the field.
        {"ab\"c,\"d\"e,\"\"\"\"\n", {{{u"ab\"c", u"de", u"\""}, 1}}},
        {"a,\n,\n", {{{u"a", u""}, 1}, {{u"", u""}, 2}}},
        // An unterminated quote at the end: the record holds the rest, and
        // the line where the quote opened is told.
        {"a\nb,\"open\r\nrest", {{{u"a"}, 1}, {{u"b", u"open\r\nrest"}, 2, 2}}},
        // Code page 932 and a UTF-8 mark: characters whose bytes hold 0x5C
        // or follow a quote stay whole.
        {"\x95\x5C,\"\x83\x5C\"\r\n", {{{u"表", u"ソ"}, 1}}},
        {"\xEF\xBB\xBF\xE9\x9B\xBB\xE8\xA9\xB1,\"\xE4\xBD\x8F\n\xE6\x89\x80\"", {{{u"電話", u"住\n所"}, 1}}},
        // The same once the encoding is known (a mark, a first line that
        // is code page 932), where lines that come back as they are read
        // are split many at a time: line ends inside quotes as they were,
        // a doubled quote, an empty line, a line ended by CR last.
        {"\xEF\xBB\xBF"
         "n,\"1\r\n2\n3\r4\"\r\nm\r\n",
         {{{u"n", u"1\r\n2\n3\r4"}, 1}, {{u"m"}, 5}}},
        {"\x95\x5C\r\nn,\"1\r\n2\n3\r4\"\r\n\"a\"\"b\",\"c,d\"\r\n\r\nab\"c,\"d\"e\r\n\"q\",r\r\nend\r",
         {{{u"表"}, 1},
          {{u"n", u"1\r\n2\n3\r4"}, 2},
          {{u"a\"b", u"c,d"}, 6},
          {{}, 7},
          {{u"ab\"c", u"de"}, 8},
          {{u"q", u"r"}, 9},
          {{u"end"}, 10}}},
        // UTF-16 with its mark: tab-separated unless told otherwise.
        {utf16le(u"名前\t電話\r\n\"a\tb\"\t090,1\r\n"), {{{u"名前", u"電話"}, 1}, {{u"a\tb", u"090,1"}, 2}}},
        // A record of kept lines and lines read as text (≒ in its second
        // code, which writing does not give back; a UTF-8 line in code page
        // 932; a byte that is no character), either way round.
        {"\x95\x5C,\"\x87\x90\n\x95\x5C\"\n\"\x95\x5C\n\x87\x90\",\x85\x40\n",
         {{{u"表", u"≒\n表"}, 1}, {{u"表\n≒", u"\uFFFD@"}, 3}}},
        {"\x95\x5C,\"\x95\x5C\n\xE6\x89\x80\"\n\"\xE6\x89\x80\n\x95\x5C\"\n",
         {{{u"表", u"表\n所"}, 1}, {{u"所\n表"}, 3}}},
        {"\xE6\x89\x80,\"\xE6\x89\x80\n\x95\x5C\"\n\"\x95\x5C\n\xE6\x89\x80\"\n",
         {{{u"所", u"所\n表"}, 1}, {{u"表\n所"}, 3}}},
        // At the edges of the sixteen (and eight) bytes a field's bytes are
        // scanned by: a delimiter last and a quote first, a quote inside an
        // unquoted field first, delimiters before and after a quoted field
        // in one run, a record that ends at the edge, a character parted by
        // it, a line that does not come back inside a record of kept lines.
        {"0123456789abcde,\"q\"\r\n", {{{u"0123456789abcde", u"q"}, 1}}},
        {"0123456789abcdef\"x,0123456789abcd,e\r\n",
         {{{u"0123456789abcdef\"x", u"0123456789abcd", u"e"}, 1}}},
        {"a,b,c,\"d,e\",f,g,h\n", {{{u"a", u"b", u"c", u"d,e", u"f", u"g", u"h"}, 1}}},
        {"0123456789abcd,\nx\n", {{{u"0123456789abcd", u""}, 1}, {{u"x"}, 2}}},
        {"0123456789abcde\x95\x5C,x\n", {{{u"0123456789abcde表", u"x"}, 1}}},
        {"\"0123456789abcd\n0123456789abcde\x87\x90\",y\n",
         {{{u"0123456789abcd\n0123456789abcde≒", u"y"}, 1}}},
    };
    for (const auto& c : cases) {
        for (const Lines way : kBothWays) {
            for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece) {
                EXPECT_EQ(readCsv(c.bytes, piece, std::nullopt, 32767, way).records, c.records)
                    << testing::PrintToString(c.bytes) << " piece " << piece << " kept "
                    << (way == Lines::Kept);
            }
        }
    }
}

// Kept lines reach the records as their bytes: a record of them is kept
// whole, one with a line read as text is text.
TEST(CsvReader, KeepsTheBytesOfRecordsOfKeptLines) {
    const std::string cp932 = "\x95\x5C,\"\x83\x5C\"\r\n\x87\x90\r\nab\r\n";
    EXPECT_EQ(readCsv(cp932, 64, std::nullopt, 32767, Lines::Kept).keptRecords, 2);
    EXPECT_EQ(readCsv(cp932, 64).keptRecords, 0);
    EXPECT_EQ(
        readCsv("\xEF\xBB\xBF\xE6\x89\x80,M\xC3\xBCller\n", 64, std::nullopt, 32767, Lines::Kept).keptRecords,
        1);
    // A delimiter that can be the second byte of a code page 932
    // character (| in −, 81 7C) splits the text, not the bytes.
    const Collected bar = readCsv("\x81\x7C|a\r\n", 64, u'|', 32767, Lines::Kept);
    EXPECT_EQ(bar.records, (std::vector<Record>{{{u"－", u"a"}, 1}}));
    EXPECT_EQ(bar.keptRecords, 0);
}

// A line longer than the limit is read in the input's encoding whether it
// comes whole or in pieces: here one that UTF-8 does not read and code page
// 932 reads as 聖 over and over, in a record read whole and one kept.
TEST(CsvReader, ALineOverTheLimitReadsTheSameInAnyPieces) {
    std::string field;
    for (int i = 0; i < 26; ++i) field += "\x90\xA9";
    const std::string bytes =
        "\xEF\xBB\xBF"
        "a,b\r\nc," +
        field + ",d\r\ne\r\n";
    std::u16string asUtf8;
    appendUtf8AsUtf16(field, asUtf8);
    const std::vector<Record> records = {{{u"a", u"b"}, 1}, {{u"c", asUtf8, u"d"}, 2}, {{u"e"}, 3}};
    for (const Lines way : kBothWays) {
        for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
            std::vector<Record> read = readCsv(bytes, piece, std::nullopt, 16, way).records;
            for (Record& record : read) record.parts = 1;
            EXPECT_EQ(read, records) << "piece " << piece << " kept " << (way == Lines::Kept);
        }
    }
}

TEST(CsvReader, TakesTheDelimiterItIsGiven) {
    EXPECT_EQ(readCsv("a;b,c\n", 64, u';').records, (std::vector<Record>{{{u"a", u"b,c"}, 1}}));
    EXPECT_EQ(readCsv("a\tb,c\n", 64, u'\t').records, (std::vector<Record>{{{u"a", u"b,c"}, 1}}));
    EXPECT_EQ(readCsv(utf16le(u"a;b\tc\n"), 64, u';').records, (std::vector<Record>{{{u"a", u"b\tc"}, 1}}));
}

// A record over the limit is handed on in parts bounded by the limit (here
// 100 code units; the line reader holds up to twice as many bytes) and the
// piece, however long the record (about 1000 here), whether its length is in one field, in
// many fields or in lines inside quotes, and the records after it are read
// as they would be without it.
TEST(CsvReader, HandsOnARecordOverTheLimitInBoundedParts) {
    const std::string longField(1000, 'x');
    std::string manyFields;
    for (int i = 0; i < 300; ++i) manyFields += "ab,";
    std::string quotedLines = "\"";
    for (int i = 0; i < 300; ++i) quotedLines += "l\r\n";
    quotedLines += "\"";
    for (const std::string& record : {longField, manyFields, quotedLines, "\"q" + longField + "\"\"\""}) {
        for (const auto& [piece, way] : {std::pair{std::size_t{7}, Lines::Decoded},
                                         {std::size_t{64}, Lines::Kept},
                                         {std::size_t{4096}, Lines::Decoded},
                                         {std::size_t{4096}, Lines::Kept}}) {
            const Collected c = readCsv("a,b\r\n" + record + ",z\r\nc,d\r\n", piece, std::nullopt, 100, way);
            ASSERT_EQ(c.records.size(), 3u);
            EXPECT_EQ(c.records[0], (Record{{u"a", u"b"}, 1}));
            EXPECT_GT(c.records[1].parts, 1);
            EXPECT_LE(c.largestPart, std::size_t{200} + piece + 2);  // twice the limit
            // The fields put together again are those read whole.
            Record whole = readCsv(record + ",z\r\n", 4096, std::nullopt, 1 << 20).records.at(0);
            whole.firstLine = 2;
            whole.parts = c.records[1].parts;
            EXPECT_EQ(c.records[1], whole);
            EXPECT_EQ(c.records[2].fields, (std::vector<std::u16string>{u"c", u"d"}));
        }
    }
}

}  // namespace
}  // namespace numvora::textio
