/*
 * Checks layOutTitleBar without a window or a display, as it takes plain answers and a width. The
 * first test goes through combinations of hints and compares which buttons come out and in what
 * order; the second checks their positions and where the title ends.
 */
#include "ui/title_bar/title_bar_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace numvora::ui {
namespace {

// Joins the names in the layout's own order, so one comparison covers both the choice and the
// order. No buttons give an empty string.
std::string buttonsOf(const TitleBarLayout& layout) {
    std::string names;
    for (const PlacedButton& placed : layout.buttons) {
        if (!names.empty()) names += ' ';
        names += nameOf(placed.button);
    }
    return names;
}

TEST(TitleBarLayout, OffersOnlyTheButtonsTheWindowOffers) {
    struct Case {
        const char* what;
        WindowOffer offer;
        const char* buttons;  // right to left
    };
    const std::vector<Case> cases = {
        {"a window of default flags", {}, "close maximise minimise"},
        {"a window of default flags and fixed size", {.fixedSize = true}, "close minimise"},
        {"the main window: minimise and close, fixed size",
         {.customised = true, .closeHint = true, .minimiseHint = true, .fixedSize = true},
         "close minimise"},
        {"the list window: close alone, fixed size",
         {.customised = true, .closeHint = true, .fixedSize = true},
         "close"},
        {"all three hints",
         {.customised = true, .closeHint = true, .minimiseHint = true, .maximiseHint = true},
         "close maximise minimise"},
        {"maximise asked of a window of fixed size",
         {.customised = true, .closeHint = true, .maximiseHint = true, .fixedSize = true},
         "close"},
        {"maximise without close", {.customised = true, .maximiseHint = true}, "maximise"},
        {"minimise without close", {.customised = true, .minimiseHint = true}, "minimise"},
        {"no button hints", {.customised = true}, ""},
    };
    for (const Case& c : cases) {
        // The width plays no part in the choice of buttons; the case's description names the one
        // that fails.
        EXPECT_EQ(buttonsOf(layOutTitleBar(c.offer, 300)), c.buttons) << c.what;
    }
}

// The buttons shown are packed against the right end whichever are left out,
// and the title stops short of the leftmost.
TEST(TitleBarLayout, PacksTheButtonsShownAgainstTheRightEnd) {
    const int right = 300;
    // With these constants the first button starts at 300 - 8 - 18 = 274 and each further one 23
    // pixels to the left: 274, 251, 228. The title then ends at 223.
    const int first = right - kTitleBarRightMargin - kTitleBarButtonWidth;
    const int step = kTitleBarButtonWidth + kTitleBarButtonSpacing;
    const TitleBarLayout all = layOutTitleBar({}, right);
    // Fatal, because back() and the indexing below need the buttons to exist.
    ASSERT_EQ(all.buttons.size(), 3U);
    for (std::size_t i = 0; i < all.buttons.size(); ++i) {
        EXPECT_EQ(all.buttons[i].left, first - static_cast<int>(i) * step) << i;
    }
    EXPECT_EQ(all.titleRight, all.buttons.back().left - kTitleBarButtonSpacing);

    // Minimise alone moves to 274, the place that close has otherwise.
    const TitleBarLayout minimiseOnly = layOutTitleBar({.customised = true, .minimiseHint = true}, right);
    ASSERT_EQ(minimiseOnly.buttons.size(), 1U);
    EXPECT_EQ(minimiseOnly.buttons[0].left, first);
    EXPECT_EQ(minimiseOnly.titleRight, first - kTitleBarButtonSpacing);

    // Without buttons only the margin is kept, so the title may run to 292.
    const TitleBarLayout none = layOutTitleBar({.customised = true}, right);
    EXPECT_EQ(none.titleRight, right - kTitleBarRightMargin);
}

}  // namespace
}  // namespace numvora::ui
