// Answers of the four prefix tables, through the pure classification.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "classify/captions.h"
#include "classify/check.h"

namespace numvora::classify {
namespace {

// Both members are views and own no characters, so the text behind a row must outlive the
// expectAnswers call that reads it. Literals do so by themselves.
struct AnswerRow {
    std::u16string_view number;
    std::u16string_view caption;
};

// Runs the check and turns its code into the caption that a user would read. The error is tested
// with EXPECT, not ASSERT, so a refused number is reported and its caption is still compared. The
// result is a copy, which lets callers hold it without caring where the caption is stored.
std::u16string answerOf(std::u16string_view number) {
    const Outcome outcome = classifyNumber(number);
    EXPECT_EQ(outcome.error, InputError::None) << "for a well-formed number";
    return std::u16string(captionText(outcome.code));
}

// Goes on after a mismatch, so one run reports each wrong row of a table. The failure message
// narrows the number character by character, which suits the plain ASCII digits used in these
// rows.
void expectAnswers(std::initializer_list<AnswerRow> rows) {
    for (const AnswerRow& row : rows) {
        EXPECT_EQ(answerOf(row.number), std::u16string(row.caption))
            << std::string(row.number.begin(), row.number.end());
    }
}

// The digits four to six choose the cell: 09010000000 is cell 100 and 09099999999 is cell 999,
// while numbers with 0 as the fourth digit lie before the grid. Neighbouring rows pin the places
// where the answer changes, such as 0909859 against 0909860, where cell 985 ends and cell 986
// begins. Captions are compared character for character, so spacing and the width of parentheses
// count.
TEST(PrefixTable090, AnswersAtTheEdgesOfTheGrid) {
    expectAnswers({
        {u"09012345678", u"ツーカーセルラー 東海"},
        {u"09000000000", u"該当ナシ"},
        {u"09009999999", u"該当ナシ"},
        {u"09010000000", u"NTT docomo 四国"},                 // first cell of the grid
        {u"09099999999", u"J-PHONE 西日本（J-PHONE 関西）"},  // last cell
        {u"09090051234", u"NTT docomo 中央"},
        {u"09090151234", u"NTT docomo 中央"},
        {u"09090251234", u"NTT docomo 東海"},
        {u"09090651234", u"NTT docomo 中国"},
        {u"09090851234", u"NTT docomo 北海道"},
        {u"09098001234", u"J-PNONE 東日本（J-PHONE 東京）"},
        {u"09098591234", u"J-PNONE 東日本（J-PHONE 東京）"},
        {u"09098601234", u"J-PHONE 西日本（J-PHONE 関西）"},
        {u"09098891234", u"J-PHONE 西日本（J-PHONE 関西）"},
        {u"09098901234", u"J-PHONE 東海"},
        {u"09035551234", u"KDDI"},  // a row held whole by one company
        {u"09036001234", u"KDDI（九州セルラー"},
        {u"09068301234", u"KDDI(中国セルラー)"},
        {u"09066801234", u"J-PHONE"},
        {u"09066001234", u"J-Phone 西日本"},
        {u"09034101234", u"J-PHONE西日本"},
        {u"09029701234", u"J-PHONE西日本（J-PHONE 東北）"},
        {u"09063301234", u"ツーカーセルラー東海"},
        {u"09067301234", u"ツーカーホン関西"},
        {u"09038201234", u"ツーカー 関西"},
    });
}

// Holds the cell 123 fixed and runs the seventh digit from 0 to 9, expecting the same answer ten
// times. The 070 and 020 tables differ here, since some of their cells do look at that digit.
TEST(PrefixTable090, SeventhDigitNeverMatters) {
    for (char16_t d7 = u'0'; d7 <= u'9'; ++d7) {
        std::u16string number = u"0901230";
        // Index 6 is the seventh digit. The 0 in the starting text is a placeholder that is
        // overwritten before the last four digits bring the number to eleven.
        number[6] = d7;
        number += u"5678";
        EXPECT_EQ(answerOf(number), u"ツーカーセルラー 東海");
    }
}

// Tests both sides of the borders between allotted and empty cells. Cells 190 and 192 answer, 193
// and 194 are empty, 195 answers with another caption and 196 is empty again. A range that is one
// cell too long or too short therefore fails a row.
TEST(PrefixTable080, AnswersAtTheEdgesOfTheGrid) {
    expectAnswers({
        {u"08019001234", u"NTT docomo 中国"},
        {u"08019291234", u"NTT docomo 中国"},
        {u"08019501234", u"NTT docomo北陸"},
        {u"08019301234", u"該当ナシ"},
        {u"08019491234", u"該当ナシ"},
        {u"08019601234", u"該当ナシ"},
        {u"08019991234", u"該当ナシ"},
        {u"08018901234", u"NTT docomo 北海道"},
        {u"08012001234", u"NTT docomo 中央"},
        {u"08012101234", u"該当ナシ"},
        {u"08000001234", u"該当ナシ"},
        {u"08020001234", u"該当ナシ"},
        {u"08099991234", u"該当ナシ"},
        {u"08032901234", u"該当ナシ"},
        {u"08036101234", u"J-PHONE"},
        {u"08037601234", u"J-PHONE"},
        {u"08050701234", u"KDDI"},
        {u"08050801234", u"該当ナシ"},
        {u"08057001234", u"ツーカーホン 関西"},
        {u"08057101234", u"ツーカーホン 関西"},
        {u"08057201234", u"該当ナシ"},
    });
}

// In these cells six digits do not settle the answer. In cell 501 the seventh digits 0, 6 and 9
// give Tokyo while 7 and 8 give Tohoku; in cell 505 the digits 0 and 6 have answers but 4, 5 and 7
// have none. Changing such a cell to a single answer breaks at least one row here.
TEST(PrefixTable070, CellsThatDependOnTheSeventhDigit) {
    expectAnswers({
        {u"07050101234", u"DDIポケット（東京）"},
        {u"07050161234", u"DDIポケット（東京）"},
        {u"07050171234", u"DDIポケット（東北）"},
        {u"07050181234", u"DDIポケット（東北）"},
        {u"07050191234", u"DDIポケット（東京）"},
        {u"07050541234", u"該当ナシ"},
        {u"07050551234", u"該当ナシ"},
        {u"07050571234", u"該当ナシ"},
        {u"07050561234", u"DDIポケット（東北）"},
        {u"07050501234", u"DDIポケット（中国）"},
        {u"07050481234", u"DDIポケット（北海道）"},
        {u"07050641234", u"DDIポケット（北陸）"},
        {u"07050651234", u"DDIポケット（北海道）"},
        {u"07054001234", u"DDIポケット（九州）"},
        {u"07054011234", u"DDIポケット（東海）"},
        {u"07055161234", u"DDIポケット（四国）"},
        {u"07055171234", u"DDIポケット（東京）"},
        {u"07055761234", u"該当ナシ"},
        {u"07055791234", u"DDIポケット（北海道）"},
        {u"07066121234", u"DDIポケット（東京）"},
        {u"07066191234", u"DDIポケット（東北）"},
        {u"07066541234", u"DDIポケット（東京）"},
        {u"07066561234", u"DDIポケット（東北）"},
        {u"07066761234", u"DDIポケット（北陸）"},
    });
}

// Covers cells tested with one seventh digit, and ranges that must stay empty: the fourth digits
// 4, 7 and 9, and the samples 600 and 609 from the start of the 06 range. Cell 699 does answer, so
// the empty stretch before it must not run to the end.
TEST(PrefixTable070, PlainCellsAndEmptyRanges) {
    expectAnswers({
        {u"07065001234", u"DDIポケット（関西）"},
        {u"07065101234", u"DDIポケット（東京）"},
        {u"07065301234", u"DDIポケット（東海）"},
        {u"07065901234", u"DDIポケット（九州）"},
        {u"07050001234", u"東京通信ネットワーク（ASTEL東京）"},
        {u"07057701234", u"ケイオプティ･コム（ASTEL関西）"},
        {u"07058101234", u"ASTEL沖縄"},
        {u"07060001234", u"該当ナシ"},
        {u"07060991234", u"該当ナシ"},
        {u"07068551234", u"該当ナシ"},
        {u"07040001234", u"該当ナシ"},
        {u"07070001234", u"該当ナシ"},
        {u"07099991234", u"該当ナシ"},
        {u"07069991234", u"DDIポケット（東京）"},
    });
}

// Cells 463 and 466 answer while their outer neighbours 462 and 467 do not. Cell 492 is split by
// the seventh digit: 8 and 9 answer, 0 and 7 do not. Cell 499 answers for both ends of that digit,
// 0 and 9.
TEST(PrefixTable020, PagingPrefixes) {
    // The caption holds a real CR LF, which must come through the lookup unchanged. The string is
    // a named local because the rows keep only views of it.
    const std::u16string twoLines = u"東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)";
    expectAnswers({
        {u"02046312345", twoLines},
        {u"02046612345", twoLines},
        {u"02046212345", u"該当ナシ"},
        {u"02046712345", u"該当ナシ"},
        {u"02049281234", u"沖縄テレメッセージ"},
        {u"02049291234", u"沖縄テレメッセージ"},
        {u"02049991234", u"沖縄テレメッセージ"},
        {u"02049901234", u"沖縄テレメッセージ"},
        {u"02049271234", u"該当ナシ"},
        {u"02049201234", u"該当ナシ"},
        {u"02046001234", u"該当ナシ"},
        {u"02012345678", u"該当ナシ"},
    });
}

// Some captions differ only in details such as a blank, and they are separate codes on purpose of
// this test: merging or tidying them would change the answers. The DHKR2 text has no blank before
// the region, and the KKYS2 text ends without a closing parenthesis, as the 090 table also
// expects.
TEST(CaptionLegend, LookalikeCaptionsStayDistinct) {
    EXPECT_NE(captionText(Code::DHKR), captionText(Code::DHKR2));
    EXPECT_EQ(captionText(Code::DHKR2), u"NTT docomo北陸");
    EXPECT_EQ(captionText(Code::KKYS2), u"KDDI（九州セルラー");
    EXPECT_EQ(captionText(Code::BTKY), u"東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)");
}

}  // namespace
}  // namespace numvora::classify
