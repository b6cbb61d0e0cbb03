// The per-line steps of a batch check, through windows simulated in memory:
// the answers and result lines, the width estimate and its rounding, the
// 16-bit limits, and that keeping the per-line effects off the widgets leaves
// them exactly as applying every line in turn would.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "classify/captions.h"
#include "classify/check.h"
#include "classify/result_line.h"
#include "ui/main_window/batch_check.h"

namespace numvora::ui {
namespace {

using classify::kErrorMark;

constexpr float kPixel = 15.0F;  // twips a pixel at 96 DPI
constexpr float kNumberBoxWidth = 1275.0F;

// The two windows as state: a label that sizes itself to its caption, a
// number box of 11 characters whose every change empties the label, a list
// and a window whose widths the toolkit rounds to whole pixels.
class SimulatedWindows : public BatchMainWindow {
public:
    // Width of a caption: a fixed width per character, or one set by a test.
    std::map<std::u16string, float> widths;
    float widthPerCharacter = 97.5F;

    // The label's text as the code under test last left it. Its width isn't stored but worked out
    // from this text on demand, so setting the caption resizes the label as well.
    std::u16string caption;
    float captionLeft = 0.0F;
    std::u16string numberText;
    std::int32_t selectionStart = 0, selectionLength = 0;
    int focusCalls = 0;
    // Rows that have appeared, as opposed to entries merely appended to the list window's store.
    // An appended entry gets in here only through showAppendedLines(), which lets a test see
    // whether a line had been brought to the window at a given moment.
    std::vector<std::u16string> list;
    float listW = 3045.0F, listL = 120.0F, windowW = 3390.0F;
    bool shown = false;
    struct Warning {
        std::u16string text, title;
        // The number of rows visible when the message came up, taken at that instant because later
        // lines go on growing the list.
        std::size_t listedLines;
    };
    std::vector<Warning> warnings;
    // Counts the calls of captionWidthFor() by text; captionWidth() leaves no trace here.
    std::map<std::u16string, int> widthQueries;
    // Requests for the list's width, the window's width and the list's left edge in the order they
    // came, with the values as passed in, before any rounding to pixels.
    std::vector<std::string> resizes;

    // A width set by a test wins over the computed one and must be keyed by the exact text.
    // Otherwise every UTF-16 unit counts, CR and LF included: エラー takes 3 * 97.5 = 292.5 twips.
    float labelWidthOf(std::u16string_view text) const {
        const auto it = widths.find(std::u16string(text));
        return it != widths.end() ? it->second : widthPerCharacter * static_cast<float>(text.size());
    }
    // Halves go away from zero here, unlike in the width estimate, which rounds them to even. For
    // example 2125 / 15 = 141.67 becomes 142 pixels, so 2130 twips are read back.
    static float pixelRounded(float twips) { return std::round(twips / kPixel) * kPixel; }

    void setCaption(classify::Code code) override { caption = classify::captionText(code); }
    float captionWidth() override { return labelWidthOf(caption); }
    float clientWidth() override { return 3240.0F; }
    void setCaptionLeft(float left) override { captionLeft = left; }
    void focusNumberBox() override { ++focusCalls; }
    // Moving the start drops the selection, so a start has to be applied before its length; the
    // other way round the length would be lost.
    void setSelectionStart(std::int32_t start) override {
        selectionStart = std::min<std::int32_t>(start, static_cast<std::int32_t>(numberText.size()));
        selectionLength = 0;
    }
    // Cuts the length to what is left after the start: with 11 characters and a start of 5, a
    // length of 16 becomes 6.
    void setSelectionLength(std::int32_t length) override {
        selectionLength =
            std::min<std::int32_t>(length, static_cast<std::int32_t>(numberText.size()) - selectionStart);
    }
    // The label is emptied only when the clipped text differs from the present one, as a text box
    // reports only real changes. The selection is reset in either case.
    void setNumberText(std::u16string_view text) override {
        const std::u16string clipped(text.substr(0, 11));
        if (clipped != numberText) caption.clear();
        numberText = clipped;
        selectionStart = selectionLength = 0;
    }
    void showWarning(std::u16string_view text, std::u16string_view title) override {
        warnings.push_back({std::u16string(text), std::u16string(title), list.size()});
    }

    void setCaptionText(std::u16string_view text) override { caption = text; }
    float captionWidthFor(std::u16string_view text) override {
        ++widthQueries[std::u16string(text)];
        return labelWidthOf(text);
    }
    float numberBoxWidth() const override { return kNumberBoxWidth; }
    float leftEdge() const override { return 0.0F; }

    // The result list window, on the same state.
    class ListWindow final : public BatchListWindow {
    public:
        explicit ListWindow(SimulatedWindows& w) : w_(w) {}
        ResultLines& resultLines() override { return store_; }
        // The count of rows already shown is the index of the next entry to take over, so a
        // repeated call without new entries adds nothing.
        void showAppendedLines() override {
            while (w_.list.size() < store_.size()) w_.list.push_back(store_.entry(w_.list.size()));
        }
        // The log gets the requested width, the state the rounded one. Code that goes on computing
        // with its own value instead of reading listWidth() back gets different numbers.
        void setListWidth(float width) override {
            w_.resizes.push_back("list " + std::to_string(width));
            w_.listW = pixelRounded(width);
        }
        float listWidth() const override { return w_.listW; }
        void setOuterWidth(float width) override {
            w_.resizes.push_back("window " + std::to_string(width));
            w_.windowW = pixelRounded(width);
        }
        // The frame takes one pixel on each side: an outer width of 2130 leaves 2130 - 30 = 2100.
        float clientWidth() const override { return w_.windowW - 2 * kPixel; }
        void setListLeft(float left) override {
            w_.resizes.push_back("left " + std::to_string(left));
            w_.listL = left;
        }
        // The window's own position is neither kept nor logged, so no test here covers it.
        void setLeft(float) override {}
        void showInFront() override { w_.shown = true; }

    private:
        // Bound for good to the enclosing object at construction, so a SimulatedWindows is meant
        // to be used in place and not copied.
        SimulatedWindows& w_;
        ResultLines store_;
    } listWindow{*this};
};

// Takes the batch through its required order: construct, check each line, finish. The list window
// is brought to the front here because BatchCheck does not do it itself.
void runLines(SimulatedWindows& windows, const std::vector<std::u16string>& lines) {
    BatchCheck batch(windows, windows.listWindow);
    for (const auto& line : lines) batch.checkLine(line);
    batch.finish();
    windows.listWindow.showInFront();
}

// The answer whose text the label shows.
classify::Answer answerShown(std::u16string_view caption) {
    // Searches the answer texts backwards, from text to code, because the direct run sees its
    // answer only as the label's caption. ADD_FAILURE marks the test as failed without leaving the
    // function, so a value still has to be returned.
    for (std::size_t answer = 0; answer < classify::kAnswerCount; ++answer) {
        if (classify::answerText(static_cast<classify::Answer>(answer)) == caption)
            return static_cast<classify::Answer>(answer);
    }
    ADD_FAILURE() << "no answer reads as the label's caption";
    return classify::kErrorAnswer;
}

// Every step applied to the windows as it comes, line by line.
void runLinesStepByStep(SimulatedWindows& windows, const std::vector<std::u16string>& lines) {
    windows.setCaptionText(u"");
    std::int16_t maximum = 0;
    for (const auto& line : lines) {
        // The 1 selects batch mode; a click on the button passes 0.
        classify::Check(windows, line, 1);
        // A caption still empty after the check means that the line got no answer. This holds only
        // because the caption is emptied before the first line and again after each one.
        if (windows.caption.empty()) windows.setCaptionText(kErrorMark);
        windows.listWindow.resultLines().append(line, answerShown(windows.caption));
        windows.listWindow.showAppendedLines();
        // nearbyint rounds halves to even in the default rounding mode. The cast has no range
        // check, so the drops given to this function must keep the estimate within 16 bits.
        const auto estimate = static_cast<std::int16_t>(
            std::nearbyint(windows.captionWidth() + windows.numberBoxWidth() + 50.0F));
        // Strictly greater, so an answer as wide as the widest so far resizes nothing and logs
        // nothing.
        if (estimate > maximum) {
            maximum = estimate;
            BatchListWindow& list = windows.listWindow;
            // The order matters: the window's width is built on the list width read back, and the
            // left edge on both widths read back, each already rounded to pixels.
            list.setListWidth(static_cast<float>(estimate + 100));
            list.setOuterWidth(list.listWidth() + 100.0F);
            list.setListLeft((list.clientWidth() - list.listWidth()) / 2.0F);
        }
        windows.setCaptionText(u"");
    }
    windows.setCaptionText(u"");
    windows.listWindow.showInFront();
}

TEST(BatchCheck, MixedLinesGiveTheirResultLinesInOrder) {
    SimulatedWindows windows;
    runLines(windows, {u"09012345678", u"", u" 09012345678", u"abcdefghijk", u"0901234567", u"19012345678",
                       u"1234509012345678", u"02046212345", u"02046312345"});
    EXPECT_EQ(windows.list, (std::vector<std::u16string>{
                                u"09012345678 → ツーカーセルラー 東海",
                                u" → エラー",
                                // blanks reach the check: the last eleven are 09012345678
                                u" 09012345678 → ツーカーセルラー 東海",
                                u"abcdefghijk → エラー",
                                u"0901234567 → エラー",
                                u"19012345678 → エラー",
                                u"1234509012345678 → ツーカーセルラー 東海",
                                u"02046212345 → 該当ナシ",
                                // the two-line caption stays one entry
                                u"02046312345 → 東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)",
                            }));
    // Errors such as a wrong length or a letter are reported by the result line alone; no message
    // box interrupts the batch for them.
    EXPECT_TRUE(windows.warnings.empty());
    EXPECT_TRUE(windows.caption.empty());
    EXPECT_TRUE(windows.shown);
}

TEST(BatchCheck, ListFollowsTheWidestAnswerWithWidthsReadBack) {
    SimulatedWindows windows;
    windows.widths[std::u16string(kErrorMark)] = 600.0F;
    // Deliberately not a multiple of 15: the list is asked for 2628 but reads 2625, so the window
    // must be asked for 2725 and not 2728.
    windows.widths[u"ツーカーセルラー 東海"] = 1203.0F;
    runLines(windows, {u"x", u"09012345678", u"y"});
    // 600 + 1275 + 50 = 1925, then 1203 + 1275 + 50 = 2528; the narrower third
    // answer resizes nothing.  The window width and the list's left edge come
    // from the pixel-rounded widths read back.
    EXPECT_EQ(windows.resizes, (std::vector<std::string>{
                                   // the window reads 2130, its client 2100: (2100 - 2025) / 2
                                   "list 2025.000000",
                                   "window 2125.000000",
                                   "left 37.500000",
                                   // the list reads 2625, the window 2730, its client 2700
                                   "list 2628.000000",
                                   "window 2725.000000",
                                   "left 37.500000",
                               }));
    EXPECT_EQ(windows.listW, 2625.0F);
    EXPECT_EQ(windows.windowW, 2730.0F);
}

// The label width is added to 1275 + 50 = 1325. So 1.5 gives 1326.5, which goes down to 1326 and a
// list of 1426, where rounding halves up would give 1427; 2.5 gives 1327.5, which goes up to 1328.
TEST(BatchCheck, WidthEstimateRoundsHalvesToEven) {
    struct Case {
        float labelWidth;
        float listWidth;  // estimate + 100
    };
    for (const Case& c : {Case{0.5F, 1426.0F}, Case{1.5F, 1426.0F}, Case{2.5F, 1428.0F}, Case{2.4F, 1427.0F},
                          Case{2.6F, 1428.0F}}) {
        // Fresh windows and a fresh batch for each case, since the running maximum would keep a
        // narrower answer from resizing anything.
        SimulatedWindows windows;
        windows.widths[std::u16string(kErrorMark)] = c.labelWidth;
        BatchCheck batch(windows, windows.listWindow);
        batch.checkLine(u"x");
        // Stops the test here if nothing was resized, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(windows.resizes.empty());
        EXPECT_EQ(windows.resizes.front(), "list " + std::to_string(c.listWidth)) << c.labelWidth;
    }
}

TEST(BatchCheck, WidthsBeyondSixteenBitsFail) {
    // The fixed part of the estimate. Taking it off each case's value gives the label width that
    // makes the sum come out at exactly that estimate.
    const float base = kNumberBoxWidth + 50.0F;
    struct Case {
        float estimate;
        bool fails;
    };
    for (const Case& c : {Case{32667.0F, false},  // list 32767: the largest that fits
                          Case{32668.0F, true},   // list 32768
                          Case{32767.0F, true},   // estimate fits, list does not
                          Case{32767.5F, true},   // estimate rounds to 32768
                          Case{40000.0F, true}}) {
        SimulatedWindows windows;
        windows.widths[std::u16string(kErrorMark)] = c.estimate - base;
        BatchCheck batch(windows, windows.listWindow);
        if (c.fails) {
            EXPECT_THROW(batch.checkLine(u"x"), BatchFailure) << c.estimate;
            // The caption keeps the answer of the failed line.
            batch.flush();
            EXPECT_EQ(windows.caption, kErrorMark);
            // The result line is added before the width is judged, so the line that fails is
            // listed too.
            EXPECT_EQ(windows.list.size(), 1U);
        } else {
            EXPECT_NO_THROW(batch.checkLine(u"x")) << c.estimate;
        }
    }
}

TEST(BatchCheck, LineOverSixteenBitsFailsAndEarlierLinesStay) {
    SimulatedWindows windows;
    BatchCheck batch(windows, windows.listWindow);
    batch.checkLine(std::u16string(32767, u'1'));  // the longest line that can be checked
    EXPECT_THROW(batch.checkLine(std::u16string(32768, u'1')), classify::TextTooLong);
    // Until this call the checked line is only in the store; the rows seen by the test would still
    // be empty.
    batch.flush();
    ASSERT_EQ(windows.list.size(), 1U);
    EXPECT_EQ(windows.list[0], std::u16string(32767, u'1') + u" → エラー");
    EXPECT_TRUE(windows.caption.empty());
}

TEST(BatchCheck, SecondDigitMessageShowsDuringTheBatch) {
    SimulatedWindows windows;
    // Starts filled so that the emptying checked at the end can be told from a box that was empty
    // all along.
    windows.numberText = u"09012345678";
    runLines(windows, {u"09012345678", u"abc", u"06012345678", u"0601234567"});
    // Only the line of eleven digits with 6 in second place raises the message; the ten-digit
    // 0601234567 ends as a plain error.
    ASSERT_EQ(windows.warnings.size(), 1U);
    EXPECT_EQ(windows.warnings[0].text, classify::inputErrorMessage(classify::InputError::BadSecondDigit));
    EXPECT_EQ(windows.warnings[0].title, classify::kMessageTitle);
    // The box finds the lines before it already listed.
    EXPECT_EQ(windows.warnings[0].listedLines, 2U);
    EXPECT_EQ(windows.list[2], u"06012345678 → エラー");
    EXPECT_TRUE(windows.numberText.empty());
}

TEST(BatchCheck, EachCaptionWidthIsAskedOncePerDrop) {
    SimulatedWindows windows;
    std::vector<std::u16string> lines;
    for (int i = 0; i < 500; ++i) {
        lines.push_back(u"09012345678");
        lines.push_back(u"bad");
    }
    runLines(windows, lines);
    // Comparing the whole map also shows that no other text, the empty caption included, was ever
    // measured.
    EXPECT_EQ(windows.widthQueries,
              (std::map<std::u16string, int>{{u"ツーカーセルラー 東海", 1}, {u"エラー", 1}}));
    // A new drop measures afresh.
    runLines(windows, {u"bad"});
    // The counter belongs to the windows and runs on across both drops, while the remembered
    // widths belong to one BatchCheck: one query from each drop makes 2.
    EXPECT_EQ(windows.widthQueries[u"エラー"], 2);
}

TEST(BatchCheck, WindowsEndAsIfEveryLineWereAppliedInTurn) {
    const std::vector<std::vector<std::u16string>> drops = {
        {},
        {u"abc"},
        {u"09012345678", u"08012345678", u"07012345678", u"02012345678"},
        {u"09012345678", u"06012345678"},               // the box empties the number box
        {u"06012345678", u"09012345678", u"bad"},       // then an answer selects in the empty box
        {u"1234509012345678", u"090", u"0901234567 "},  // a long line's selection length
        {u"02046312345", u"09099999999", u"", u"   "},
    };
    // An empty box, one shorter than a full number, and a full one, so that the same selection
    // request is cut to different lengths.
    const std::vector<std::u16string> startTexts = {u"", u"0801", u"09012345678"};
    for (const auto& drop : drops) {
        for (const auto& startText : startTexts) {
            SimulatedWindows kept, direct;
            for (SimulatedWindows* w : {&kept, &direct}) {
                w->numberText = startText;
                w->caption = u"該当ナシ";  // left by a single check
                // An unusual value that shows whether a drop that never moves the label really
                // leaves it where it was.
                w->captionLeft = 1234.5F;
                w->widthPerCharacter = 101.3F;
            }
            runLines(kept, drop);
            runLinesStepByStep(direct, drop);
            const std::string where = "drop of " + std::to_string(drop.size()) + " lines, box held " +
                                      std::to_string(startText.size()) + " characters";
            EXPECT_EQ(kept.list, direct.list) << where;
            EXPECT_EQ(kept.caption, direct.caption) << where;
            EXPECT_EQ(kept.captionLeft, direct.captionLeft) << where;
            EXPECT_EQ(kept.numberText, direct.numberText) << where;
            EXPECT_EQ(kept.selectionStart, direct.selectionStart) << where;
            EXPECT_EQ(kept.selectionLength, direct.selectionLength) << where;
            // Compared only as whether the box was focused at all: the batch may focus it once for
            // many lines, and the end state is the same.
            EXPECT_EQ(kept.focusCalls > 0, direct.focusCalls > 0) << where;
            EXPECT_EQ(kept.resizes, direct.resizes) << where;
            EXPECT_EQ(kept.listL, direct.listL) << where;
            // Must stop the test on a mismatch, because the loop below indexes both lists by the
            // size of the first.
            ASSERT_EQ(kept.warnings.size(), direct.warnings.size()) << where;
            for (std::size_t i = 0; i < kept.warnings.size(); ++i) {
                EXPECT_EQ(kept.warnings[i].text, direct.warnings[i].text) << where;
                EXPECT_EQ(kept.warnings[i].listedLines, direct.warnings[i].listedLines) << where;
            }
        }
    }
}

}  // namespace
}  // namespace numvora::ui
