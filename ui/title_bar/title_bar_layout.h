// Which buttons a Wayland title bar drawn by the program shows, and where:
// only those the window offers, packed against the bar's right end in the
// order close, maximise, minimise (right to left).  No toolkit: the window's
// flags come in as plain answers.
#pragma once

#include <string_view>
#include <vector>

namespace numvora::ui {

enum class TitleBarButton { Minimise, Maximise, Close };

// What a window says of itself.  A window that does not customise its title
// bar has the default buttons; one that does has only those it asks for.
struct WindowOffer {
    bool customised = false;
    bool closeHint = false;
    bool minimiseHint = false;
    bool maximiseHint = false;
    // Its smallest and largest sizes are one: there is nothing to maximise.
    bool fixedSize = false;
};

struct PlacedButton {
    TitleBarButton button;
    int left;
};

struct TitleBarLayout {
    // Right to left.
    std::vector<PlacedButton> buttons;
    // The title ends here, short of the leftmost button.
    int titleRight;
};

// The buttons are square, this wide, this far apart and this far from the
// bar's right end.
inline constexpr int kTitleBarButtonWidth = 18;
inline constexpr int kTitleBarButtonSpacing = 5;
inline constexpr int kTitleBarRightMargin = 8;

// barRight: the first pixel right of the bar.
TitleBarLayout layOutTitleBar(const WindowOffer& offer, int barRight);

std::string_view nameOf(TitleBarButton button);

}  // namespace numvora::ui
