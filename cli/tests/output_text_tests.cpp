#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/output_text.h"

namespace numvora::cli {
namespace {

TEST(OutputText, TextForPeopleInTheRecordsEncoding) {
    const auto codec = textio::makeCp932Codec();
    const struct {
        std::string_view utf8;
        OutputEncoding encoding;
        std::string_view bytes;
    } cases[] = {
        // UTF-8 stays as it is, LF line ends and all.
        {"a 番号é😀.txt:2: 11桁\n\n", OutputEncoding::Utf8, "a 番号é😀.txt:2: 11桁\n\n"},
        // numvora-check: 番号.txt:2: 11桁で入力してください。
        {"a 番号.txt:2: 11桁で入力してください。\n", OutputEncoding::Cp932,
         "a \x94\xD4\x8D\x86.txt:2: "
         "11\x8C\x85\x82\xC5\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
         "\x82\xA2\x81\x42\r\n"},
        // ～ and ① are code page 932's own; é, 한 and 😀 (one character, two
        // UTF-16 units) are not, and each becomes one "?".
        {"～①é한😀\n\n", OutputEncoding::Cp932, "\x81\x60\x87\x40???\r\n\r\n"},
        {"", OutputEncoding::Cp932, ""},
        // The marked encodings: CR LF, and no mark (that starts the records).
        {"番号é😀\n", OutputEncoding::Utf8WithMark, "番号é😀\r\n"},
        {"a番😀\n", OutputEncoding::Utf16, std::string_view("a\0\x6A\x75\x3D\xD8\x00\xDE\r\0\n\0", 12)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textInEncoding(c.utf8, c.encoding, *codec), c.bytes) << c.utf8;
    }
}

// The text of bytes handed on in pieces of the given size.
std::u16string inPieces(OutputEncoding encoding, std::string_view bytes, std::size_t size) {
    RecordText text(encoding);
    std::u16string out;
    for (std::size_t at = 0; at < bytes.size(); at += size) text.decode(bytes.substr(at, size), out);
    text.finish(out);
    return out;
}

TEST(OutputText, RecordsAsTextWhereverAPieceEnds) {
    // 東 is 93 8C in code page 932: its second byte could start a character
    // too, so a piece that ends after it ends with a whole character.
    const struct {
        OutputEncoding encoding;
        std::string_view bytes;
        std::u16string_view text;
    } cases[] = {
        {OutputEncoding::Cp932, "0 \x81\xA8 \x93\x8C\x8A\x43\r\n\x93\x8C\r\n", u"0 → 東海\r\n東\r\n"},
        {OutputEncoding::Utf8, "0 → 東海\n😀\n", u"0 → 東海\n😀\n"},
        // A marked encoding's mark is not shown; a U+FEFF after it is.
        {OutputEncoding::Utf8WithMark,
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "0 → 東\r\n",
         u"\uFEFF0 → 東\r\n"},
        {OutputEncoding::Utf16,
         std::string_view("\xFF\xFE"
                          "0\0\x92\x21\x71\x67\x3D\xD8\x00\xDE\r\0\n\0",
                          16),
         u"0→東😀\r\n"},
    };
    for (const auto& c : cases) {
        for (std::size_t size = 1; size <= c.bytes.size(); ++size) {
            EXPECT_EQ(inPieces(c.encoding, c.bytes, size), c.text) << "pieces of " << size;
        }
    }
    // Each piece's whole characters are shown at once; only the one cut
    // waits for its rest.
    RecordText text(OutputEncoding::Cp932);
    std::u16string out;
    text.decode("a\x93", out);
    EXPECT_EQ(out, u"a");
    text.decode("\x8C\x93", out);
    EXPECT_EQ(out, u"a東");
    // A character never finished is shown as one replacement character.
    text.finish(out);
    EXPECT_EQ(out, u"a東\uFFFD");
}

// The records, made in UTF-8, as they leave in a marked encoding, written in
// pieces of every size: the mark once, then every character whole.
TEST(OutputText, RecordsLeaveWithTheMarkAndInUtf16) {
    const std::string_view records = "0 → 東海\r\n😀,\"a\"\r\n";
    const struct {
        OutputEncoding encoding;
        std::string bytes;
    } cases[] = {
        {OutputEncoding::Utf8WithMark, "\xEF\xBB\xBF" + std::string(records)},
        {OutputEncoding::Utf16,
         std::string("\xFF\xFE"
                     "0\0 \0\x92\x21 \0\x71\x67\x77\x6D\r\0\n\0\x3D\xD8\x00\xDE,\0\"\0a\0\"\0\r\0\n\0",
                     34)},
    };
    for (const auto& c : cases) {
        for (std::size_t size = 1; size <= records.size(); ++size) {
            std::ostringstream target;
            {
                EncodedRecordBuffer buffer(target, c.encoding);
                std::ostream out(&buffer);
                for (std::size_t at = 0; at < records.size(); at += size) out << records.substr(at, size);
                out.flush();
                EXPECT_TRUE(out.good());
            }
            EXPECT_EQ(target.str(), c.bytes) << "pieces of " << size;
        }
        // Nothing written, not even the mark.
        std::ostringstream target;
        { EncodedRecordBuffer buffer(target, c.encoding); }
        EXPECT_EQ(target.str(), "");
        // A target that refuses the bytes fails the records' stream.
        std::ostringstream refusing;
        refusing.setstate(std::ios::badbit);
        EncodedRecordBuffer buffer(refusing, c.encoding);
        std::ostream out(&buffer);
        out << records;
        out.flush();
        EXPECT_FALSE(out.good());
    }
}

}  // namespace
}  // namespace numvora::cli
