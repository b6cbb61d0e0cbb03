// Where the X server has a top-level window: its client area and its outer
// rectangle (the window manager's frame window), in the screen's pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <QRect>

#include <xcb/xcb.h>

namespace numvora::ui {

struct OnScreen {
    QRect client, outer;
};

namespace x11_replies {
struct Free {
    void operator()(void* reply) const { std::free(reply); }  // NOLINT(cppcoreguidelines-no-malloc)
};
template <class T>
using Reply = std::unique_ptr<T, Free>;
}  // namespace x11_replies

inline OnScreen onScreen(xcb_connection_t* connection, xcb_window_t id) {
    using x11_replies::Reply;
    OnScreen seen;
    xcb_window_t frame = id;
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, frame), nullptr));
        if (!tree) break;
        if (tree->parent != tree->root) {
            frame = tree->parent;
            continue;
        }
        const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, tree->root, 0, 0), nullptr));
        const Reply<xcb_get_geometry_reply_t> inner(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
        const Reply<xcb_get_geometry_reply_t> outer(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
        if (at && inner && outer) {
            seen.client = QRect(at->dst_x, at->dst_y, inner->width, inner->height);
            seen.outer = QRect(outer->x, outer->y, outer->width + 2 * outer->border_width,
                               outer->height + 2 * outer->border_width);
        }
        break;
    }
    return seen;
}

// The list window's outer width, in the screen's pixels, as the batch sets it
// for a list listWidth of the window's pixels wide (twipsPerPixel and ratio
// those of the window's screen): the list's width plus 100 twips, unrounded;
// where the frame (as shown) takes more than those 100 twips, the list's
// width and the frame.
inline double dueOuterWidth(int listWidth, float twipsPerPixel, double ratio, const OnScreen& shown) {
    const double designed = (listWidth + 100.0 / twipsPerPixel) * ratio;
    const double frame = shown.outer.width() - shown.client.width();
    return std::max(designed, std::round(listWidth * ratio) + frame);
}

}  // namespace numvora::ui
