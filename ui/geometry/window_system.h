// What a window learns from the window system beside the toolkit: the frame
// that the window manager puts around it, the moments when that frame is
// announced, where the window manager says it put the window, and the hint
// that keeps a window off the taskbar.  X11 in
// window_system_xcb.cpp; Windows (where the frame is known from the start and
// a hidden owner keeps a window off the taskbar) in window_system_win32.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace numvora::ui {

// The frame as the window manager announced it, in the window's own pixels
// (unrounded: at 150 % a one-pixel border is two thirds of one); nothing when
// it has announced none.
std::optional<QMarginsF> announcedFrame(const QWidget& window);

// What the window manager has said about one window, for as long as it lives.
class WindowManagerWatch : public QObject {
public:
    // Where the window manager last said it put the window's client area, in
    // the window's pixels: under X11 it tells every move of a framed window
    // by a synthetic configure event.  The toolkit's own reading also follows
    // the window's place inside a new frame just after the framing (the
    // frame's corner), which is no place on the screen.  Nothing before it
    // has said anything.
    virtual std::optional<QPoint> toldPlace() const = 0;
};

// Calls changed, from the event loop, whenever the window manager may have
// framed the window anew (it reparented or moved it, or announced its frame
// extents), in whatever order it does so.  Watches for as long as the
// returned object lives; nothing where the platform has no such events.
std::unique_ptr<WindowManagerWatch> watchFrameAnnouncements(QWidget& window, std::function<void()> changed);

// The window's client area and its outer rectangle (the window manager's
// frame included) as the window system has them now, in the window's pixels;
// nothing where the toolkit's own reading is all there is.
struct ShownRectangles {
    QRect client, outer;
};
std::optional<ShownRectangles> shownRectangles(const QWidget& window);

// Asks the window manager to announce the frame it will give the window
// before the window is first shown.  Openbox answers with a configure event
// that the toolkit takes for the window's new place: the client's corner
// inside a frame at the screen's origin.  That answer may come only after
// the window is shown, on a busy machine, and is no move by the user.  True
// where such an answer may come.
bool askForFrame(QWidget& window);

// The font in which the window system writes a window's title and the height
// of its title bars, in the window's pixels, where the program can read them:
// on Windows the caption font and height of the system's metrics.  Nothing
// under X11, where the window manager draws titles in fonts of its own.
struct SystemTitleBar {
    QFont font;
    int height = 0;
};
std::optional<SystemTitleBar> systemTitleBar(const QWidget& window);

// No taskbar or pager entry of its own for the window, which owns no other.
void keepOffTaskbar(QWidget& window);

}  // namespace numvora::ui
