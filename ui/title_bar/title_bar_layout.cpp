/*
 * Chooses the buttons from the window's offer, then places them from the right end leftwards.
 */
#include "ui/title_bar/title_bar_layout.h"

#include <initializer_list>
#include <utility>

namespace numvora::ui {

TitleBarLayout layOutTitleBar(const WindowOffer& offer, int barRight) {
    const bool close = !offer.customised || offer.closeHint;
    const bool minimise = !offer.customised || offer.minimiseHint;
    // A fixed size rules out maximise even when it is asked for.
    const bool maximise = (!offer.customised || offer.maximiseHint) && !offer.fixedSize;
    TitleBarLayout layout{{}, barRight - kTitleBarRightMargin};
    int right = barRight - kTitleBarRightMargin;
    // This order is the order on screen, right to left. For barRight 200 the lefts are 174, 151
    // and 128, and the title ends at 123.
    for (const auto& [button, shown] :
         {std::pair{TitleBarButton::Close, close}, std::pair{TitleBarButton::Maximise, maximise},
          std::pair{TitleBarButton::Minimise, minimise}}) {
        // A button left out takes no space, so the next one moves up.
        if (!shown) continue;
        const int left = right - kTitleBarButtonWidth;
        layout.buttons.push_back({button, left});
        right = left - kTitleBarButtonSpacing;
        layout.titleRight = right;
    }
    return layout;
}

std::string_view nameOf(TitleBarButton button) {
    switch (button) {
        case TitleBarButton::Minimise: return "minimise";
        case TitleBarButton::Maximise: return "maximise";
        case TitleBarButton::Close: return "close";
    }
    return {};
}

}  // namespace numvora::ui
