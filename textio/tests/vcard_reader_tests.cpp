/*
 * Runs the vCard reader over whole books of raw bytes, checks the verdict on the first bytes of an
 * input, and checks the source that looks at those bytes before handing them on. The books form a
 * table for one parameterized body, which compares the cards read with the expected UTF-16 text.
 * The source gets its inputs in pieces of several sizes, so that the look can end inside a piece
 * or span several.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/piecewise_source.h"
#include "textio/unicode_forms.h"
#include "textio/vcard_reader.h"

namespace numvora::textio {

// Declared ahead of the comparisons so that GoogleTest prints mismatched cards through it.
void PrintTo(const VcardCard& card, std::ostream* os);

namespace {

using Cards = std::vector<VcardCard>;

std::string utf8(std::u16string_view text) {
    std::string out;
    appendUtf16AsUtf8(text, out);
    return out;
}

struct BookCase {
    const char* what;
    std::string book;
    Cards cards;
};

class VcardReaderTest : public testing::TestWithParam<BookCase> {
protected:
    // GoogleTest builds a new fixture for each book, so no converter state carries over.
    std::unique_ptr<Cp932Codec> codec_ = makeCp932Codec();
};

TEST_P(VcardReaderTest, ReadsTheNamesTypesAndNumbersOfEveryCard) {
    EXPECT_EQ(readVcards(GetParam().book, *codec_), GetParam().cards) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Books, VcardReaderTest,
    testing::Values(
        BookCase{
            "2.1 from a Japanese phone: Shift_JIS names in quoted-printable, soft line breaks, bare types",
            "BEGIN:VCARD\r\nVERSION:2.1\r\n"
            "N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=8E=52=93=63;=91=BE=\r\n=98=59;;;\r\n"
            "SOUND;X-IRMC-N;CHARSET=SHIFT_JIS:\xD4\xCF\xC0\xDE;;;;\r\n"
            "TEL;CELL;VOICE:090-1234-5678\r\nTEL;HOME:03-1234-5678\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:2.1\r\n"
            "N;CHARSET=SHIFT_JIS;QUOTED-PRINTABLE:=83=5C=83=6A=81=5B;\r\n"
            "TEL;PREF;WORK;ENCODING=QUOTED-PRINTABLE:080=2D1111=2D2222\r\nEND:VCARD\r\n",
            {{u"山田 太郎", {{u"CELL,VOICE", u"090-1234-5678", 6}, {u"HOME", u"03-1234-5678", 7}}},
             {u"ソニー", {{u"PREF,WORK", u"080-1111-2222", 12}}}}},
        BookCase{"raw Shift_JIS without CHARSET, LF line ends, a card inside a card",
                 "BEGIN:VCARD\nVERSION:2.1\nFN:\x8E\x52\x93\x63 \x95\x5C\nAGENT:\nBEGIN:VCARD\nFN:x\n"
                 "TEL:1\nEND:VCARD\nTEL;CELL:09012345678\nEND:VCARD\n",
                 {{u"山田 表", {{u"CELL", u"09012345678", 9}}}}},
        BookCase{"3.0: folded lines, TYPE lists and repeats, groups, escapes, N in the Western order",
                 "\xEF\xBB\xBF"
                 "begin:vcard\r\nversion:3.0\r\nN:Smith;John;Q;Dr.;Jr.\r\n"
                 "TEL;TYPE=HOME,VOICE:+81 3-1234-\r\n 5678\r\n"
                 "item1.TEL;type=CELL;type=pref:090 1234 5678\r\nend:vcard\r\n"
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:M\xC3\xBCller\\, "
                 "J\r\n\tos\xC3\xA9\r\nN:M\xC3\xBCller;Jos\xC3\xA9\r\n"
                 "TEL:+49 30 1234\r\nEND:VCARD\r\n",
                 {{u"Dr. John Q Smith Jr.",
                   {{u"HOME,VOICE", u"+81 3-1234-5678", 4}, {u"CELL,pref", u"090 1234 5678", 6}}},
                  {u"Müller, José", {{u"", u"+49 30 1234", 13}}}}},
        BookCase{"4.0: URI values, quoted TYPE lists, PREF and VALUE are no types, CR line ends, no END",
                 "BEGIN:VCARD\rVERSION:4.0\rFN:佐藤 花子\r"
                 "TEL;VALUE=uri;PREF=1;TYPE=\"cell,voice\":tel:+81-90-1234-5678\r"
                 "TEL;TYPE=work:tel:03-1111-2222\r",
                 {{u"佐藤 花子", {{u"cell,voice", u"+81-90-1234-5678", 4}, {u"work", u"03-1111-2222", 5}}}}},
        BookCase{"lines outside cards, blank lines and lines without a colon are passed over",
                 "BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\n  SkZJRg\r\n\r\nQUJD\r\n"
                 "TEL:070-1111-2222\r\nEND:VCARD\r\nTEL:0\r\n\r\nBEGIN:VCARD\r\nEND:VCARD\r\n",
                 {{u"", {{u"", u"070-1111-2222", 6}}}, {u"", {}}}}));

TEST(VcardHead, OnlyBeginVcardAfterAnOptionalMarkIsAVcard) {
    struct Case {
        std::string_view head;
        VcardHead expected;
    };
    // The literals are split after the mark because a hex escape takes in all hex digits that
    // follow, and the B and E of BEG are such digits.
    for (const Case& c :
         {Case{"", VcardHead::Undecided}, Case{"\xEF\xBB", VcardHead::Undecided},
          Case{"\xEF\xBB\xBF"
               "BEG",
               VcardHead::Undecided},
          Case{"Begin:vCar", VcardHead::Undecided}, Case{"begin:vcard\r\n", VcardHead::Vcard},
          Case{"\xEF\xBB\xBF"
               "BEGIN:VCARD",
               VcardHead::Vcard},
          Case{"BEGIN:VCALENDAR", VcardHead::NotVcard}, Case{"090-1234-5678\n", VcardHead::NotVcard},
          Case{"\xEF\xBB\xBF"
               "090",
               VcardHead::NotVcard},
          Case{"\xFF\xFE"
               "B",
               VcardHead::NotVcard},
          Case{" BEGIN:VCARD", VcardHead::NotVcard}}) {
        EXPECT_EQ(vcardHeadOf(c.head), c.expected) << c.head;
    }
}

// Whoever reads after the look gets every byte once, in order, whatever the
// pieces the input comes in.
TEST(HeadKeepingSource, TheLookTakesNothingFromTheReading) {
    for (const std::string& input :
         {std::string("BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n"), std::string("BEGIN:X\n1\n"),
          std::string("\xEF\xBB\xBF"
                      "09012345678\n"),
          std::string("BE"), std::string()}) {
        for (const std::size_t piece : {1, 2, 5, 64}) {
            testing_support::PiecewiseSource pieces(input, {piece});
            HeadKeepingSource source(pieces);
            // The expected value is a case-sensitive match without a mark, so a lower-case or
            // marked vCard added to the inputs would need another expectation. "BE" ends while
            // still undecided and must give false.
            EXPECT_EQ(source.startsVcard(), input.starts_with("BEGIN:VCARD"));
            std::string again;
            // Smaller than the eleven bytes needed to recognise BEGIN:VCARD, so the kept bytes
            // have to come out over several reads.
            std::array<char, 3> buffer{};
            for (std::size_t got; (got = source.read(buffer)) != 0;) again.append(buffer.data(), got);
            EXPECT_EQ(again, input) << piece;
            // The first source is used up by now; readAll is checked after a look of its own.
            testing_support::PiecewiseSource whole(input, {piece});
            HeadKeepingSource looked(whole);
            looked.startsVcard();
            EXPECT_EQ(looked.readAll(), input) << piece;
        }
    }
}

}  // namespace

// Gives, for example, {ソニー [PREF,WORK|080-1111-2222|12]}, the last field being the line.
void PrintTo(const VcardCard& card, std::ostream* os) {
    *os << "{" << utf8(card.name);
    for (const VcardTelephone& tel : card.telephones) {
        *os << " [" << utf8(tel.type) << "|" << utf8(tel.number) << "|" << tel.line << "]";
    }
    *os << "}";
}

}  // namespace numvora::textio
