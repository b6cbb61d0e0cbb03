// A dialog wholly on the screen that holds its owner.  The toolkit centres a
// dialog over its owner before it knows the dialog's frame, and not every
// window manager keeps the frame on the screen then: over an owner near the
// screen's top, a dialog's title bar may end above it.  Once the window
// manager has framed and placed the dialog, it is moved the least distance
// onto the owner's screen; a move by the user after it was seen wholly there
// stays the user's.  A window manager may place a dialog again shortly after
// its first place (openbox, over an owner at the screen's edge), so the
// dialog counts as seen there only once it has been shown a moment.
#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "ui/geometry/later_call.h"

class QWidget;

namespace numvora::ui {

class WindowManagerWatch;

class DialogOnScreen final : public QObject {
public:
    // The dialog must outlive this; the owner may be null (then the screen
    // that holds the dialog).
    DialogOnScreen(QWidget& dialog, const QWidget* owner);
    ~DialogOnScreen() override;
    DialogOnScreen(const DialogOnScreen&) = delete;
    DialogOnScreen& operator=(const DialogOnScreen&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keep();

    QWidget& dialog_;
    QPointer<const QWidget> owner_;
    std::unique_ptr<WindowManagerWatch> announcements_;
    bool seenOnScreen_ = false;
    QElapsedTimer shown_;  // since the dialog was shown
    LaterCall keepLater_{*this, [this] { keep(); }};
    // A window manager that puts the dialog back where it was is not fought.
    int movesLeft_ = 3;
};

}  // namespace numvora::ui
