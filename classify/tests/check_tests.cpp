// Validation, dispatch and follow-up of Check, through a view that records
// every operation.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "classify/captions.h"
#include "classify/check.h"

namespace numvora::classify {
namespace {

// Stands in for the main window: each operation adds its name to calls, so a test can compare the
// whole sequence, and the setters also keep their argument. The widths are plain inputs that a
// test may set before Check; setting a caption does not change labelWidth.
class RecordingView : public CheckView {
public:
    float labelWidth = 600.0F;
    float formClientWidth = 3240.0F;
    std::vector<std::string> calls;
    // Kept as text and not as a Code, so the tests cover the wording of the captions too.
    std::u16string caption;
    // A marker that Check never writes: it tells a box left alone from one that was emptied.
    std::u16string numberText = u"unchanged";
    std::u16string warningText, warningTitle;
    // With the default widths the centred edge is 1320, so -1 shows that no edge was set.
    float captionLeft = -1.0F;
    std::int32_t selectionStart = -1, selectionLength = -1;

    void setCaption(Code code) override {
        calls.emplace_back("setCaption");
        caption = captionText(code);
    }
    float captionWidth() override {
        calls.emplace_back("captionWidth");
        return labelWidth;
    }
    float clientWidth() override {
        calls.emplace_back("clientWidth");
        return formClientWidth;
    }
    void setCaptionLeft(float left) override {
        calls.emplace_back("setCaptionLeft");
        captionLeft = left;
    }
    void focusNumberBox() override { calls.emplace_back("focus"); }
    void setSelectionStart(std::int32_t start) override {
        calls.emplace_back("setSelectionStart");
        selectionStart = start;
    }
    void setSelectionLength(std::int32_t length) override {
        calls.emplace_back("setSelectionLength");
        selectionLength = length;
    }
    void setNumberText(std::u16string_view text) override {
        calls.emplace_back("setNumberText");
        numberText = text;
    }
    // Returns at once, where a real box would wait for OK, and copies both texts so that they can
    // be read after Check returns.
    void showWarning(std::u16string_view text, std::u16string_view title) override {
        calls.emplace_back("showWarning");
        warningText = text;
        warningTitle = title;
    }
};

// The messages are spelled out here and not taken from inputErrorMessage; otherwise a changed
// wording would pass unnoticed.
constexpr std::u16string_view kNotNumeric = u"数字を入力してください。";
constexpr std::u16string_view kTooShort = u"11桁で入力してください。";
constexpr std::u16string_view kBadPrefix = u"090, 080, 070, 020で始まる番号を入力してください。";
constexpr std::u16string_view kBadSecondDigit = u"2桁目は 9, 8, 7, 2のいずれかを入力してください。";

struct ErrorRow {
    std::u16string_view text;
    std::u16string_view message;
};

// Each input error, in the order the tests run: an earlier error hides a later one.
const ErrorRow kErrorRows[] = {
    {u"", kNotNumeric},
    {u"090-1234-5678", kNotNumeric},
    {u"abcdefghijk", kNotNumeric},
    {u"09012345678x", kNotNumeric},
    {u"0901234.56.7", kNotNumeric},
    {u"1,234,567,890", kNotNumeric},
    {u"1e10", kNotNumeric},
    {u"0x1234567890", kNotNumeric},
    {u"\t09012345678", kNotNumeric},
    {u"+ 9012345678", kNotNumeric},
    {u"0901234567", kTooShort},
    {u"-1", kTooShort},
    {u"090123456789", kBadPrefix},  // read from its last eleven: d1 = 9
    {u"09012345678 ", kBadPrefix},  // a trailing blank shifts the last eleven
    {u"19012345678", kBadPrefix},
    {u"09112345678", kBadPrefix},
    {u"06012345678", kBadSecondDigit},
    {u"01012345678", kBadSecondDigit},
    {u"00012345678", kBadSecondDigit},
    {u"0.012345678", kBadSecondDigit},  // the point reads as 0 at d2
};

// A fresh view for each row keeps calls from adding up. The exact list also proves that an error
// sets no caption and does not move the label.
TEST(Check, EachInputErrorGoesThroughErrMInASingleCheck) {
    for (const ErrorRow& row : kErrorRows) {
        RecordingView view;
        Check(view, std::u16string(row.text), 0);
        // Narrowing is harmless here, as these texts are all ASCII; the copy only labels a
        // failure.
        const std::string what(row.text.begin(), row.text.end());
        EXPECT_EQ(view.warningText, row.message) << what;
        // The title is built from the version macro, so this literal has to change with the
        // version.
        EXPECT_EQ(view.warningTitle, u"Numvora Ver 2.0.2") << what;
        EXPECT_EQ(view.numberText, u"") << what;
        // The warning comes first, so the rejected text is still in the box while the message is
        // up.
        EXPECT_EQ(view.calls, (std::vector<std::string>{"showWarning", "setNumberText", "focus"})) << what;
    }
}

TEST(Check, OnlyTheSecondDigitErrorShowsInABatch) {
    for (const ErrorRow& row : kErrorRows) {
        RecordingView view;
        Check(view, std::u16string(row.text), 1);
        const std::string what(row.text.begin(), row.text.end());
        if (row.message == kBadSecondDigit) {
            EXPECT_EQ(view.warningText, kBadSecondDigit) << what;
            EXPECT_EQ(view.numberText, u"") << what;
        } else {
            EXPECT_TRUE(view.calls.empty()) << what << ": a silent error touches nothing";
        }
    }
}

TEST(Check, AnyNonZeroFlagIsABatch) {
    RecordingView view;
    // Ten digits are too short, an error that a batch keeps silent. A negative flag rules out a
    // test for 1 or for a positive value.
    Check(view, u"0901234567", -7);
    EXPECT_TRUE(view.calls.empty());
}

TEST(Check, FollowUpAfterAnAnswer) {
    RecordingView view;
    view.labelWidth = 1501.0F;
    Check(view, u"09012345678", 0);
    EXPECT_EQ(view.caption, u"ツーカーセルラー 東海");
    // The label's width is read after its caption is set, so the centring uses the width that goes
    // with the new answer.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"setCaption", "focus", "setSelectionStart", "setSelectionLength",
                                        "captionWidth", "clientWidth", "setCaptionLeft"}));
    EXPECT_EQ(view.selectionStart, 0);
    EXPECT_EQ(view.selectionLength, 11);
    EXPECT_FLOAT_EQ(view.captionLeft, 869.5F);  // (3240 - 1501) / 2, the half twip kept
    EXPECT_EQ(view.numberText, u"unchanged");
    EXPECT_TRUE(view.warningText.empty());
}

TEST(Check, WideLabelGetsANegativeLeftEdge) {
    RecordingView view;
    view.labelWidth = 4000.0F;
    Check(view, u"02046312345", 0);
    // (3240 - 4000) / 2 = -380: the edge is not held at 0, so a wide label overhangs both sides
    // equally.
    EXPECT_FLOAT_EQ(view.captionLeft, -380.0F);
}

// The last eleven of these sixteen characters are 09012345678; the five before them count for the
// selection only.
TEST(Check, LongLineIsReadFromItsLastElevenAndSelectsItsFullLength) {
    RecordingView view;
    Check(view, u"1234509012345678", 1);
    EXPECT_EQ(view.caption, u"ツーカーセルラー 東海");
    EXPECT_EQ(view.selectionLength, 16);
}

TEST(Check, CheckingTwiceSetsTheCaptionAndCentresAgain) {
    RecordingView view;
    Check(view, u"09012345678", 0);
    // Cleared so that front() below is the first call of the second check; an unchanged answer
    // must not skip any step.
    view.calls.clear();
    view.labelWidth = 800.0F;
    Check(view, u"09012345678", 0);
    EXPECT_EQ(view.calls.front(), "setCaption");
    EXPECT_FLOAT_EQ(view.captionLeft, 1220.0F);
}

struct AcceptedRow {
    std::u16string_view text;
    std::u16string_view caption;
};

// A character that is no digit keeps its place and counts as 0. In +9012345678 the sign supplies
// d1 and the rest reads as 090-1234.
TEST(Check, NumericFormsThatPassAndReadAsZero) {
    const AcceptedRow rows[] = {
        {u"+9012345678", u"ツーカーセルラー 東海"},  // the sign reads as 0
        {u" 9012345678", u"ツーカーセルラー 東海"},  // so does a blank
        {u"\u30009012345678", u"ツーカーセルラー 東海"},
        {u"-9012345678", u"ツーカーセルラー 東海"},
        {u"090.1234567", u"該当ナシ"},                          // d4 is the point: 0
        {u"０９０１２３４５６７８", u"ツーカーセルラー 東海"},  // full-width digits
        {u"０9０1234５678", u"ツーカーセルラー 東海"},
        {u"  09012345678", u"ツーカーセルラー 東海"},
        {u"0901234567 ", u"ツーカーセルラー 東海"},  // the last four are never read
    };
    for (const AcceptedRow& row : rows) {
        RecordingView view;
        Check(view, std::u16string(row.text), 0);
        EXPECT_EQ(view.caption, row.caption) << std::string(row.text.begin(), row.text.end());
        EXPECT_TRUE(view.warningText.empty());
    }
}

TEST(Check, FullWidthDigitsAnswerLikeAsciiOnEveryPrefix) {
    // Eleven ASCII digits take a shorter road than other numeric texts; both
    // must agree on every cell of every table.
    for (int prefix = 0; prefix < 100000; ++prefix) {
        std::u16string ascii =
            u"0000000"
            u"1234";
        // The last four stay ASCII, since no table depends on them.
        std::u16string wide =
            u"０００００００"
            u"1234";
        const int d2 = prefix / 10000;
        const int rest[4] = {prefix / 1000 % 10, prefix / 100 % 10, prefix / 10 % 10, prefix % 10};
        ascii[1] = static_cast<char16_t>(u'0' + d2);
        wide[1] = static_cast<char16_t>(u'\uFF10' + d2);
        for (int i = 0; i < 4; ++i) {
            ascii[3 + i] = static_cast<char16_t>(u'0' + rest[i]);
            wide[3 + i] = static_cast<char16_t>(u'\uFF10' + rest[i]);
        }
        const Outcome a = classifyNumber(ascii);
        const Outcome w = classifyNumber(wide);
        // ASSERT stops at the first mismatch, where EXPECT could report up to 100000 of them.
        ASSERT_EQ(a.error, w.error) << prefix;
        ASSERT_EQ(a.code, w.code) << prefix;
    }
}

TEST(Check, TextOverTheSixteenBitLengthFailsBeforeAnyTest) {
    // Shorter texts of these kinds would each give an input error: not numeric, bad second digit
    // and bad prefix. The exception and the empty calls show that the length is tested before
    // those.
    for (const std::u16string& text : {std::u16string(32768, u'x'), std::u16string(32768, u'0'),
                                       u"0901234567" + std::u16string(40000, u'8')}) {
        RecordingView view;
        EXPECT_THROW(Check(view, text, 1), TextTooLong);
        EXPECT_THROW(Check(view, text, 0), TextTooLong);
        EXPECT_TRUE(view.calls.empty());
    }
    RecordingView view;
    // 32756 zeros and eleven digits make exactly 32767 characters, the greatest length accepted.
    const std::u16string longest = std::u16string(32767 - 11, u'0') + u"09012345678";
    EXPECT_NO_THROW(Check(view, longest, 1));
    EXPECT_EQ(view.caption, u"ツーカーセルラー 東海");
    EXPECT_EQ(view.selectionLength, 32767);
}

}  // namespace
}  // namespace numvora::classify
