// The compact entries of the result list: what they hold and what the save
// writes, against a plain list of whole entries encoded by the reference
// encoder of the saved file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "textio/result_file.h"
#include "ui/result_list/result_lines.h"

namespace numvora::ui {
namespace {

using classify::Code;

struct Row {
    std::u16string line;
    ResultLines::Answer answer;
};

std::u16string wholeEntry(const Row& row) {
    if (row.answer == ResultLines::kWholeEntry) return row.line;
    return classify::resultLine(row.line, ResultLines::answerText(row.answer));
}

const auto kTokai = static_cast<ResultLines::Answer>(Code::TTKI);
const auto kTwoLines = static_cast<ResultLines::Answer>(Code::BTKY);

// Each list: the entries it holds and what makes it interesting.
const std::vector<std::pair<const char*, std::vector<Row>>> kLists = {
    {"empty", {}},
    {"plain ASCII",
     {{u"09012345678", kTokai}, {u"", ResultLines::kErrorAnswer}, {u"  abc ", ResultLines::kErrorAnswer}}},
    {"the two-line answer", {{u"02046312345", kTwoLines}, {u"x", ResultLines::kErrorAnswer}}},
    {"Latin-1 held a byte a character",
     {{u"caf\u00E9", ResultLines::kErrorAnswer},
      {u"\u00A7\u00B1\u00FF", ResultLines::kErrorAnswer},
      {u"09012345678", kTokai}}},
    {"a wide line after narrow ones",
     {{u"09012345678", kTokai},
      {u"\u00E9", ResultLines::kErrorAnswer},
      {u"０９０１２３４５６７８", kTokai},
      {u"after", ResultLines::kErrorAnswer}}},
    {"entries given whole",
     {{u"a → エラー", ResultLines::kWholeEntry}, {u"two\r\nlines", ResultLines::kWholeEntry}}},
    {"characters code page 932 cannot hold",
     {{u"09012345678", kTokai},
      {u"\U0001F600", ResultLines::kErrorAnswer},
      {u"09\uFFFD12345678", ResultLines::kErrorAnswer}}},
    {"a lone surrogate", {{u"\xD800x", ResultLines::kErrorAnswer}}},
};

TEST(ResultLines, HoldEveryEntryAsGivenAndSaveTheBytesOfTheWholeEntries) {
    const auto codec = textio::makeCp932Codec();
    for (const auto& [what, rows] : kLists) {
        ResultLines lines;
        std::vector<std::u16string> expected;
        for (const Row& row : rows) {
            lines.append(row.line, row.answer);
            expected.push_back(wholeEntry(row));
        }
        EXPECT_EQ(lines.size(), rows.size()) << what;
        EXPECT_EQ(lines.entries(), expected) << what;

        std::string saved, reference;
        const textio::ReplacedCharacters replaced = lines.encodeCp932(*codec, saved);
        const textio::ReplacedCharacters referenceReplaced =
            textio::encodeResultLinesReplacing(expected, *codec, reference);
        EXPECT_TRUE(saved == reference) << what;
        EXPECT_EQ(replaced.count, referenceReplaced.count) << what;
        EXPECT_EQ(replaced.first, referenceReplaced.first) << what;
    }
}

TEST(ResultLines, HoldLatinOneAByteACharacterUntilAWiderOneComes) {
    ResultLines lines;
    lines.append(u"caf\u00E9", ResultLines::kErrorAnswer);
    EXPECT_FALSE(lines.isWide());
    EXPECT_EQ(lines.narrowLine(0), "caf\xE9");
    lines.append(u"\u0100", ResultLines::kErrorAnswer);
    ASSERT_TRUE(lines.isWide());
    EXPECT_EQ(lines.wideLine(0), u"caf\u00E9") << "the earlier lines are widened unchanged";
    EXPECT_EQ(lines.wideLine(1), u"\u0100");
}

}  // namespace
}  // namespace numvora::ui
