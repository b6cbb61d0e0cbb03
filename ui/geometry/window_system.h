// What a window learns from the window system beside the toolkit: the frame
// that the window manager puts around it, the moments when that frame is
// announced, and the hint that keeps a window off the taskbar.  X11 in
// window_system_xcb.cpp; Windows (where the frame is known from the start and
// a hidden owner keeps a window off the taskbar) in window_system_win32.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMarginsF>
#include <QObject>

class QWidget;

namespace numvora::ui {

// The frame as the window manager announced it, in the window's own pixels
// (unrounded: at 150 % a one-pixel border is two thirds of one); nothing when
// it has announced none.
std::optional<QMarginsF> announcedFrame(const QWidget& window);

// Calls changed, from the event loop, whenever the window manager may have
// framed the window anew (it reparented or moved it, or announced its frame
// extents), in whatever order it does so.  Watches for as long as the
// returned object lives; nothing where the platform has no such events.
std::unique_ptr<QObject> watchFrameAnnouncements(QWidget& window, std::function<void()> changed);

// Asks the window manager to announce the frame it will give the window
// before the window is first shown.  Openbox answers with a configure event
// that the toolkit takes for the window's new place: the client's corner
// inside a frame at the screen's origin.  That answer may come only after
// the window is shown, on a busy machine, and is no move by the user.  True
// where such an answer may come.
bool askForFrame(QWidget& window);

// No taskbar or pager entry of its own for the window, which owns no other.
void keepOffTaskbar(QWidget& window);

}  // namespace numvora::ui
