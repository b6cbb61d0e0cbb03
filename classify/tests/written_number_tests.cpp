// The reading of written numbers: a table of written forms and what they
// read as, and the digits that the check reads from a text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "classify/check.h"
#include "classify/written_number.h"

namespace numvora::classify {
namespace {

// Makes UTF-16 text readable in failure messages. Each code unit is encoded by itself, without
// joining surrogate pairs, so the tables must keep to characters up to U+FFFF, as they do now.
std::string utf8(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits. For example, U+30FC becomes E3 83 BC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One input and what is expected from it. The second test table reuses it for the digits the check
// sees, so "read" there means the check's own reading and not that of readWrittenNumber.
struct Reading {
    std::u16string_view written;
    std::u16string_view read;
};

TEST(WrittenNumber, ReadsEveryWrittenFormAsItsNumber) {
    const Reading table[] = {
        // Bare, and digit groups with each kind of separator.
        {u"09012345678", u"09012345678"},
        {u"090-1234-5678", u"09012345678"},
        {u"090 1234 5678", u"09012345678"},
        {u"090\u30001234\u30005678", u"09012345678"},
        {u"090\t1234\t5678", u"09012345678"},
        {u"(090)1234-5678", u"09012345678"},
        {u"\uFF08090\uFF091234-5678", u"09012345678"},
        {u"090.1234.5678", u"09012345678"},
        {u"090\uFF0E1234\u30FB5678", u"09012345678"},
        {u"090\uFF651234\uFF655678", u"09012345678"},
        {u"090/1234/5678", u"09012345678"},
        {u"090\uFF0F1234\uFF0F5678", u"09012345678"},
        {u"  080-1234-5678  ", u"08012345678"},
        {u"-09012345678", u"09012345678"},
        // Every dash that Japanese text uses.
        {u"090\uFF0D1234\uFF0D5678", u"09012345678"},
        {u"090\u20101234\u20115678", u"09012345678"},
        {u"090\u20121234\u20135678", u"09012345678"},
        {u"090\u20141234\u20155678", u"09012345678"},
        {u"090\u22121234\u22125678", u"09012345678"},
        {u"090\u30FC1234\u30FC5678", u"09012345678"},
        {u"090\uFF701234\uFF705678", u"09012345678"},
        // Full width throughout: ０９０－１２３４－５６７８.
        {u"\uFF10\uFF19\uFF10\uFF0D\uFF11\uFF12\uFF13\uFF14\uFF0D\uFF15\uFF16\uFF17\uFF18", u"09012345678"},
        // International prefixes for Japan.
        {u"+81 90-1234-5678", u"09012345678"},
        {u"+819012345678", u"09012345678"},
        {u"\uFF0B\uFF18\uFF11\u3000\uFF17\uFF10", u"070"},
        {u"+81 (0)90-1234-5678", u"09012345678"},
        {u"+81 090 1234 5678", u"09012345678"},
        {u"(+81) 20-4631-2345", u"02046312345"},
        {u"81-90-1234-5678", u"09012345678"},
        {u"819012345678", u"09012345678"},
        {u"81 (0)90 1234 5678", u"09012345678"},
        {u"0081-90-1234-5678", u"09012345678"},
        {u"0081 (0)80 1234 5678", u"08012345678"},
        {u"010 81 90 1234 5678", u"09012345678"},
        {u"+81", u"0"},
        // The forms that spreadsheets write to keep the leading 0.
        {u"=\"09012345678\"", u"09012345678"},
        {u" =\"090-1234-5678\" ", u"09012345678"},
        {u"'07050171234", u"07050171234"},
        {u"'+81 90-1234-5678", u"09012345678"},
        {u"=\"+1 202-555-0100\"", u"=\"+1 202-555-0100\""},
        {u"=\"", u"=\""},
        {u"=09012345678", u"=09012345678"},
        // "81" without a sign where a national number could be: left alone.
        {u"81-90-1234-567", u"81901234567"},
        {u"8109012345", u"8109012345"},
        // What is left for the check to refuse.
        {u"", u""},
        {u"090-1234-567", u"0901234567"},
        {u"TEL:09012345678", u"TEL:09012345678"},
        {u"090-1234-567x", u"0901234567x"},
        {u"/090/1234/567", u"/0901234567"},
        {u"090-1234-5678携帯", u"090-1234-5678携帯"},
        {u"090 / 1234", u"090/1234"},
        {u"090+1234+5678", u"090+1234+5678"},
        // Plainly not one Japanese number: as written.
        {u"+1 202-555-0100", u"+1 202-555-0100"},
        {u"+9012345678", u"+9012345678"},
        {u"090-1234-5678 080-1111-2222", u"090-1234-5678 080-1111-2222"},
        {u"TEL 090-1234-5678", u"TEL 090-1234-5678"},
        {u"090-1234-56789", u"090-1234-56789"},
        {u"+81 90-1234-5678-9", u"+81 90-1234-5678-9"},
        // Digits that were never apart are not groups joined: the check reads
        // the last eleven of them, as it does without the reading.
        {u"123409012345678", u"123409012345678"},
    };
    std::u16string read = u"left over from a longer line before";
    for (const auto& [written, expected] : table) {
        readWrittenNumber(written, read);
        EXPECT_EQ(read, expected) << utf8(written);
        EXPECT_LE(read.size(), written.size()) << utf8(written);
    }
}

// Joins the two steps: a written form, once read, must get the same code as its bare number. One
// number is taken from each of the 090, 080, 070 and 020 tables.
TEST(WrittenNumber, AReadFormGetsTheAnswerOfItsBareNumber) {
    std::u16string read;
    for (const std::u16string_view bare : {u"09012345678", u"08019501234", u"07050001234", u"02046312345"}) {
        const Outcome expected = classifyNumber(bare);
        // The bare number is the yardstick, so the test ends here if it is refused; comparing
        // codes after that would prove nothing.
        ASSERT_EQ(expected.error, InputError::None);
        // Drops the leading 0 and puts it back in parentheses: 09012345678 becomes "+81
        // (0)90ー1234ー5678". Reading gives "+81090…", whose first four characters are replaced by a
        // single 0, which restores the bare number.
        const std::u16string written = u"+81 (0)" + std::u16string(bare.substr(1, 2)) + u"\u30FC" +
                                       std::u16string(bare.substr(3, 4)) + u"\u30FC" +
                                       std::u16string(bare.substr(7));
        readWrittenNumber(written, read);
        const Outcome outcome = classifyNumber(read);
        EXPECT_EQ(outcome.error, InputError::None) << utf8(written);
        EXPECT_EQ(outcome.code, expected.code) << utf8(written);
    }
    // Reading does not repair a wrong number. This one comes out with ten digits and is too short;
    // the next has eleven, but its second digit is 6, and the check refuses it for that.
    readWrittenNumber(u"090-1234-567", read);
    EXPECT_EQ(classifyNumber(read).error, InputError::TooShort);
    readWrittenNumber(u"060-1234-5678", read);
    EXPECT_EQ(classifyNumber(read).error, InputError::BadSecondDigit);
}

// Where a field holds several numbers: what separates them, or nothing.
TEST(WrittenNumber, SeveralNumbersInOneFieldAndTheirSeparator) {
    const Reading table[] = {
        {u"080-1950-1234 ::: 03-1234-5678", u" ::: "},
        {u"080-1950-1234 ::: x", u" ::: "},
        {u"09012345678\r\n08019501234", u"\r\n"},
        {u"09012345678\n08019501234\n02046312345", u"\n"},
        {u"09012345678\r08019501234", u"\r"},
        {u"090-1234-5678/080-1950-1234", u"/"},
        {u"+81 90-1234-5678\uFF0F03-1234-5678", u"\uFF0F"},
        {u"090-1234-5678\u300102046312345", u"\u3001"},
        // A slash between the groups of one number, or pieces that are not
        // whole numbers: one number.
        {u"090/1234/5678", u""},
        {u"0901234/5678", u""},
        {u"090-1234-5678/", u""},
        {u"090-1234-5678/TEL", u""},
        {u"090-1234-5678/1950-1234", u""},
        {u"090-1234-5678 080-1950-1234", u""},
        {u"09012345678", u""},
        {u"", u""},
    };
    std::u16string scratch;
    for (const auto& [written, separator] : table) {
        EXPECT_EQ(separatorOfNumbers(written, scratch), separator) << utf8(written);
    }
}

// These texts go to the check without readWrittenNumber. The last eleven characters count, so
// "1234509012345678" loses its first five. A sign or dot among them keeps its place and is read as
// 0: "+9012345678" gives 09012345678, and "090.1234567" gives 09001234567.
TEST(CheckedDigits, AreTheLastElevenAsTheCheckReadsThem) {
    const Reading table[] = {
        {u"09012345678", u"09012345678"},
        {u"1234509012345678", u"09012345678"},
        {u"\uFF10\uFF19\uFF10\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18", u"09012345678"},
        {u"+9012345678", u"09012345678"},
        {u"090.1234567", u"09001234567"},
    };
    for (const auto& [text, expected] : table) {
        const auto digits = checkedDigits(text);
        EXPECT_EQ(std::u16string(digits.begin(), digits.end()), expected) << utf8(text);
    }
}

}  // namespace
}  // namespace numvora::classify
