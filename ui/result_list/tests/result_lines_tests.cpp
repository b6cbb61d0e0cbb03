// The compact entries of the result list: what they hold and what the save
// writes, against the plain list of whole entries that defines the saved
// file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "tests/support/reference_result_list.h"
#include "ui/result_list/result_lines.h"

namespace numvora::ui {
namespace {

using classify::Code;

// Each list of rows goes two ways, into a ResultLines and into plain joined strings, and the two
// must agree entry by entry, in the saved bytes and in what is reported as replaced. Two further
// tests compare with literal bytes and follow the change from narrow to wide storage. A row owns
// its text, so the table depends on no outside buffer.
struct Row {
    std::u16string line;
    ResultLines::Answer answer;
};

// Builds the expected entry straight from the line and the answer text, so it does not depend on
// how ResultLines stores them.
std::u16string wholeEntry(const Row& row) {
    return classify::resultLine(row.line, classify::answerText(row.answer));
}

const auto kTokai = static_cast<ResultLines::Answer>(Code::TTKI);
const auto kTwoLines = static_cast<ResultLines::Answer>(Code::BTKY);

// Each list: the entries it holds and what makes it interesting.
const std::vector<std::pair<const char*, std::vector<Row>>> kLists = {
    {"empty", {}},
    {"plain ASCII",
     {{u"09012345678", kTokai}, {u"", classify::kErrorAnswer}, {u"  abc ", classify::kErrorAnswer}}},
    {"the two-line answer", {{u"02046312345", kTwoLines}, {u"x", classify::kErrorAnswer}}},
    {"Latin-1 held a byte a character",
     {{u"caf\u00E9", classify::kErrorAnswer},
      {u"\u00A7\u00B1\u00FF", classify::kErrorAnswer},
      {u"09012345678", kTokai}}},
    {"a wide line after narrow ones",
     {{u"09012345678", kTokai},
      {u"\u00E9", classify::kErrorAnswer},
      {u"０９０１２３４５６７８", kTokai},
      {u"after", classify::kErrorAnswer}}},
    {"line ends and arrows inside lines",
     {{u"a → エラー", classify::kErrorAnswer}, {u"two\r\nlines", kTokai}}},
    {"characters code page 932 cannot hold",
     {{u"09012345678", kTokai},
      {u"\U0001F600", classify::kErrorAnswer},
      {u"09\uFFFD12345678", classify::kErrorAnswer}}},
    {"lone surrogates",
     {{u"\xD800x", classify::kErrorAnswer}, {u"x\xD800", kTokai}, {u"\xDC00", classify::kErrorAnswer}}},
};

TEST(ResultLines, HoldEveryEntryAsGivenAndSaveTheBytesOfTheWholeEntries) {
    const auto codec = textio::makeCp932Codec();
    for (const auto& [what, rows] : kLists) {
        // New for each list, since one wide line makes the whole object wide and would carry that
        // state into the next list.
        ResultLines lines;
        std::vector<std::u16string> expected;
        for (const Row& row : rows) {
            lines.append(row.line, row.answer);
            expected.push_back(wholeEntry(row));
        }
        // Has to hold before the loop, which uses the row number as an index into both sides. A
        // failure here ends the test, so later lists are not reached.
        ASSERT_EQ(lines.size(), rows.size()) << what;
        for (std::size_t row = 0; row < rows.size(); ++row)
            EXPECT_EQ(lines.entry(row), expected[row]) << what;

        std::string saved;
        const textio::ReplacedCharacters replaced = lines.encodeCp932(*codec, saved);
        // A list with two characters that cannot be encoded, such as U+1F600 and then U+FFFD, must
        // give a count of 2 but the position of the earlier one.
        const testing_support::ReferenceList reference =
            testing_support::referenceResultList(expected, *codec);
        // Compared as a bool, so a mismatch prints the name of the list and not the raw bytes.
        EXPECT_TRUE(saved == reference.bytes) << what;
        EXPECT_EQ(replaced.count, reference.replaced) << what;
        EXPECT_EQ(replaced.line, reference.firstLine) << what;
        EXPECT_EQ(replaced.character, reference.firstCharacter) << what;
    }
}

TEST(ResultLines, SaveEachEntryWithCrLfInCodePage932) {
    ResultLines lines;
    lines.append(u"09012345678", kTokai);
    lines.append(u"", classify::kErrorAnswer);
    lines.append(u"02046312345", kTwoLines);
    const auto codec = textio::makeCp932Codec();
    std::string saved;
    EXPECT_EQ(lines.encodeCp932(*codec, saved).count, 0U);
    // The second line is empty, so its entry starts with the space before the arrow (81 A8). The
    // third answer holds a CR LF of its own, so three entries give four pairs.
    EXPECT_EQ(saved,
              "09012345678 \x81\xA8 \x83\x63\x81\x5B\x83\x4A\x81\x5B\x83\x5A\x83\x8B\x83\x89\x81\x5B "
              "\x93\x8C\x8A\x43\r\n"
              " \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n"
              "02046312345 \x81\xA8 \x93\x8C\x8B\x9E\x83\x45\x83\x46\x83\x75\x83\x8A\x83\x93\x83\x4E\r\n"
              "(\x93\x8C\x8B\x9E\x81\x41\x90\x5F\x93\xDE\x90\xEC\x81\x41\x90\xE7\x97\x74\x81\x41\x8D\xE9\x8B"
              "\xCA)\r\n");
}

// U+00FF is the last character that fits in a byte, so U+0100 is the smallest that forces the
// change. The width belongs to the whole list: entry 0 is read with narrowLine before the second
// append and with wideLine after it.
TEST(ResultLines, HoldLatinOneAByteACharacterUntilAWiderOneComes) {
    ResultLines lines;
    lines.append(u"caf\u00E9", classify::kErrorAnswer);
    EXPECT_FALSE(lines.isWide());
    // E9 is the single Latin-1 byte of U+00E9; UTF-8 would need two, C3 A9.
    EXPECT_EQ(lines.narrowLine(0), "caf\xE9");
    lines.append(u"\u0100", classify::kErrorAnswer);
    ASSERT_TRUE(lines.isWide());
    EXPECT_EQ(lines.wideLine(0), u"caf\u00E9") << "the earlier lines are widened unchanged";
    EXPECT_EQ(lines.wideLine(1), u"\u0100");
}

}  // namespace
}  // namespace numvora::ui
