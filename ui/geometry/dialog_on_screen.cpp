#include "ui/geometry/dialog_on_screen.h"

#include <optional>

#include <QEvent>
#include <QWidget>

#include "ui/geometry/on_screen.h"
#include "ui/geometry/window_system.h"

namespace numvora::ui {

DialogOnScreen::DialogOnScreen(QWidget& dialog, const QWidget* owner)
    : dialog_(dialog), owner_(owner != nullptr ? owner->window() : nullptr) {
    dialog_.installEventFilter(this);
    announcements_ = watchFrameAnnouncements(dialog_, [this] { keep(); });
}

DialogOnScreen::~DialogOnScreen() { dialog_.removeEventFilter(this); }

bool DialogOnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dialog_ && event->type() == QEvent::Show) shown_.start();
    if (watched == &dialog_ && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        keepLater_.request();
    return QObject::eventFilter(watched, event);
}

void DialogOnScreen::keep() {
    if (seenOnScreen_ || movesLeft_ == 0 || !dialog_.isVisible()) return;
    const std::optional<ShownRectangles> shown = shownRectangles(dialog_);
    const QRect client = shown ? shown->client : dialog_.geometry();
    const QRect outer = shown ? shown->outer : dialog_.frameGeometry();
    // Not framed yet: the window manager has still to place it.
    if (outer == client) return;
    const QRect area = availableAreaFor(owner_ != nullptr ? owner_->frameGeometry() : outer);
    if (area.contains(outer)) {
        // Seen there once the window manager has said it put it there (under
        // X11 a frame is also briefly at the screen's origin while it is made).
        const std::optional<QPoint> told = announcements_ ? announcements_->toldPlace() : client.topLeft();
        // Until the window manager has had time for its last word, a later
        // place off the screen is still put right.
        constexpr qint64 kLastWordMs = 1000;
        if (told && (*told - client.topLeft()).manhattanLength() <= 2 && shown_.isValid() &&
            shown_.elapsed() >= kLastWordMs)
            seenOnScreen_ = true;
        return;
    }
    const QMarginsF frame(client.left() - outer.left(), client.top() - outer.top(),
                          outer.right() - client.right(), outer.bottom() - client.bottom());
    --movesLeft_;
    dialog_.setGeometry(QRect(keptOnArea(client, frame, area), dialog_.size()));
}

}  // namespace numvora::ui
