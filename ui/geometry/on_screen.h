// A window wholly on the screen: a window that fits where it was placed stays
// there; otherwise it moves the least distance that brings its outer
// rectangle (frame included) onto the available area of the screen that holds
// it.  A window larger than that area keeps its top-left corner on it, where
// its caption and first controls are.
#pragma once

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QMarginsF>
#include <QRect>
#include <QScreen>

namespace numvora::ui {

// The screen under the rectangle's top-left corner; else the one it
// overlaps most; else the primary screen.
inline QRect availableAreaFor(const QRect& outer) {
    const QScreen* holder = QGuiApplication::screenAt(outer.topLeft());
    if (holder == nullptr) {
        long long most = 0;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect shared = screen->geometry().intersected(outer);
            const long long area = static_cast<long long>(shared.width()) * shared.height();
            if (area > most) {
                most = area;
                holder = screen;
            }
        }
    }
    if (holder == nullptr) holder = QGuiApplication::primaryScreen();
    return holder != nullptr ? holder->availableGeometry() : outer;
}

// One axis: where a client that starts at start and is length long begins
// so that, with the frame's before and after (fractions of a pixel at 150 %
// or 200 %), it lies within room pixels from first.  A client that moves
// stays whole pixels inside.
inline int keptClientStart(int start, int length, qreal before, qreal after, int first, int room) {
    const qreal outerStart = start - before;
    const qreal outerLength = length + before + after;
    const qreal kept =
        outerLength >= room ? first : std::clamp<qreal>(outerStart, first, first + room - outerLength);
    if (kept == outerStart) return start;
    const qreal client = kept + before;
    return static_cast<int>(kept < outerStart ? std::floor(client) : std::ceil(client));
}

// Where the client area of a window with this frame goes so that the whole
// window is on the area.
inline QPoint keptOnArea(const QRect& client, const QMarginsF& frame, const QRect& area) {
    return {
        keptClientStart(client.x(), client.width(), frame.left(), frame.right(), area.x(), area.width()),
        keptClientStart(client.y(), client.height(), frame.top(), frame.bottom(), area.y(), area.height())};
}

// The window's outer rectangle, the frame rounded to whole pixels.
inline QRect outerOf(const QRect& client, const QMarginsF& frame) {
    return client.adjusted(
        -static_cast<int>(std::lround(frame.left())), -static_cast<int>(std::lround(frame.top())),
        static_cast<int>(std::lround(frame.right())), static_cast<int>(std::lround(frame.bottom())));
}

// Where the client area of a window with this frame goes so that the whole
// window is on the available area of the screen that holds it.
inline QPoint keptOnScreen(const QRect& client, const QMarginsF& frame) {
    return keptOnArea(client, frame, availableAreaFor(outerOf(client, frame)));
}

}  // namespace numvora::ui
