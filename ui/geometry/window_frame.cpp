/*
 * Follows the margins that the window system puts around a window and calls back when they change.
 * Window events and the window system's announcements both lead to recheck, which compares the
 * current margins with the last ones seen.
 */
#include "ui/geometry/window_frame.h"

#include <cstdlib>
#include <utility>

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "ui/geometry/window_system.h"

namespace numvora::ui {

WindowFrame::WindowFrame(QWidget& window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
    window_.installEventFilter(this);
    announcements_ = watchFrameAnnouncements(window_, [this] { recheck(); });
    // Taken as the starting point, so that only a later difference calls changed_.
    seen_ = margins();
}

WindowFrame::~WindowFrame() { window_.removeEventFilter(this); }

QMarginsF WindowFrame::margins() const {
    if (const std::optional<QMarginsF> announced = announcedFrame(window_)) return *announced;
    // Without a native window there is no frame to ask about, and the margins are zero.
    if (!window_.testAttribute(Qt::WA_WState_Created)) return {};
    const QWindow* handle = window_.windowHandle();
    return handle != nullptr ? QMarginsF(handle->frameMargins()) : QMarginsF();
}

bool WindowFrame::isToldPlace(QPoint place) const {
    // With no announcements to compare against, every place is accepted; with them, a place not
    // yet told is refused.
    if (announcements_ == nullptr) return true;
    const std::optional<QPoint> told = announcements_->toldPlace();
    return told && std::abs(told->x() - place.x()) <= 1 && std::abs(told->y() - place.y()) <= 1;
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange: recheckLater_.request(); break;
            default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrame::recheck() {
    const QMarginsF now = margins();
    if (now == seen_) return;
    // Stored before the call, so a recheck from within changed_ finds no difference and does not
    // repeat it.
    seen_ = now;
    changed_();
}

}  // namespace numvora::ui
