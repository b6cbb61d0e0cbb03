// Windows gives a window its frame when the window is created, and the result
// list window stays off the taskbar through its hidden owner: nothing to add.
#include "ui/geometry/window_system.h"

namespace numvora::ui {

std::optional<QMarginsF> announcedFrame(const QWidget& /*window*/) { return std::nullopt; }

std::unique_ptr<WindowManagerWatch> watchFrameAnnouncements(QWidget& /*window*/,
                                                            std::function<void()> /*changed*/) {
    return nullptr;
}

std::optional<ShownRectangles> shownRectangles(const QWidget& /*window*/) { return std::nullopt; }

bool askForFrame(QWidget& /*window*/) { return false; }

void keepOffTaskbar(QWidget& /*window*/) {}

}  // namespace numvora::ui
