// The frame that the window manager puts around a top-level window, and a
// call whenever it changes.  Under X11 a window learns its frame only once
// the window manager has framed it, which may come before or after the
// window is first shown, painted or moved: the window's own events and the
// window manager's announcements both lead to a fresh look at it.
#pragma once

#include <functional>
#include <memory>

#include <QMarginsF>
#include <QObject>
#include <QPoint>

#include "ui/geometry/later_call.h"

class QWidget;

namespace numvora::ui {

class WindowManagerWatch;

class WindowFrame final : public QObject {
public:
    // changed is called, from the event loop, when the frame differs from the
    // one last seen.  The window must outlive this.
    WindowFrame(QWidget& window, std::function<void()> changed);
    ~WindowFrame() override;
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    // As now known, in the window's pixels: as the window manager announced
    // it, else as the toolkit has it (nothing before the window is framed).
    QMarginsF margins() const;

    // Whether place, the toolkit's reading of the window's, is where the
    // window manager last said it put the window (to a pixel: at 125 % and
    // 150 % the two round apart).  A reading that is not, such as the
    // frame's corner just after the framing, is no move of the window.
    // Always so where the window system says nothing of the kind.
    bool isToldPlace(QPoint place) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recheck();

    QWidget& window_;
    std::function<void()> changed_;
    QMarginsF seen_;
    LaterCall recheckLater_{*this, [this] { recheck(); }};
    std::unique_ptr<WindowManagerWatch> announcements_;
};

}  // namespace numvora::ui
