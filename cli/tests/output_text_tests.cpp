#include <gtest/gtest.h>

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

}  // namespace
}  // namespace numvora::cli
