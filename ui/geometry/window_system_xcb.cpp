// The window manager's side of a window under X11, through the toolkit's own
// connection: _NET_FRAME_EXTENTS for the frame, the X events after which
// the frame may be new, and _NET_WM_STATE_SKIP_TASKBAR/SKIP_PAGER.
// Under any other platform (offscreen, Wayland) there is nothing to learn.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <xcb/xcb.h>

#include "ui/geometry/later_call.h"
#include "ui/geometry/window_system.h"

namespace numvora::ui {

namespace {

// Null on any platform but xcb, and the functions below take that as their cue to answer with
// nothing. The connection is the toolkit's own, so it is borrowed and never closed here.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// xcb hands out each reply in malloc'ed memory that the caller must release, so a plain delete
// would be wrong.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }  // NOLINT(cppcoreguidelines-no-malloc)
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Waits for the server's answer on each call. The 0 (only_if_exists) makes the server create an
// atom it does not know yet, so XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atomNamed(xcb_connection_t* connection, std::string_view name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window's X id, once the toolkit has made it.
std::optional<xcb_window_t> nativeId(const QWidget& window) {
    // Asking winId() here would make the native window as a side effect. The created attribute and
    // internalWinId() only look, so a mere query leaves an unmade window unmade.
    if (!window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    return static_cast<xcb_window_t>(window.internalWinId());
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    // When the tree query fails, the root of the connection's first screen stands in.
    return tree ? tree->root : xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type) {
    // The length is counted in 32-bit units, so at most 4096 bytes come back. A missing property
    // still gives a reply, with type none, format 0 and no value, so callers must check more than
    // the pointer.
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
}

// A message to the window manager about the window, as EWMH asks.
void tellWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                       const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) message.data.data32[i] = data[i];
    // Sent to the root window with both substructure masks, since the window manager listens
    // there; the window concerned is named only inside the message. The flush that follows is
    // needed because xcb otherwise keeps the request in its output buffer.
    xcb_send_event(
        connection, 0, rootOf(connection, window),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    xcb_flush(connection);
}

// Sees the application's native events from construction to destruction and picks out those about
// one window. A match asks changedLater_ for a call, which runs changed_ from the event loop; a
// place told by the window manager is stored at once, so changed_ already finds it in toldPlace().
class FrameAnnouncements final : public WindowManagerWatch, public QAbstractNativeEventFilter {
public:
    FrameAnnouncements(QWidget& window, xcb_atom_t frameExtents, std::function<void()> changed)
        : window_(&window), frameExtents_(frameExtents), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameAnnouncements() override {
        // The application object may be gone before this one, and then there is no filter list
        // left to leave.
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    FrameAnnouncements(const FrameAnnouncements&) = delete;
    FrameAnnouncements& operator=(const FrameAnnouncements&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
        if (window_.isNull() || type != QByteArrayLiteral("xcb_generic_event_t")) return false;
        // Looked up anew for each event, because the watch may be set up before the toolkit has
        // made the X window.
        const std::optional<xcb_window_t> ours = nativeId(*window_);
        if (!ours) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool concerned = false;
        // The top bit marks an event sent by a client rather than generated by the server. It is
        // masked off so that both kinds reach the same case: a synthetic configure event arrives
        // as 150, and 150 without 128 is 22, XCB_CONFIGURE_NOTIFY.
        switch (event->response_type & ~0x80) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                concerned = notify->window == *ours && notify->atom == frameExtents_;
                break;
            }
            case XCB_REPARENT_NOTIFY:
                concerned = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == *ours;
                break;
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                concerned = configure->window == *ours;
                // Sent by the window manager (not by the server), in the screen's pixels.
                if (concerned && (event->response_type & 0x80) != 0) {
                    const qreal ratio = window_->devicePixelRatioF();
                    // The server's own configure events give the place relative to the parent,
                    // which is the frame once there is one, so they leave told_ alone. At 150 %, x
                    // = 301 becomes 200.67 and is kept as 201.
                    told_ = QPointF(configure->x / ratio, configure->y / ratio).toPoint();
                }
                break;
            }
            case XCB_MAP_NOTIFY:
                concerned = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == *ours;
                break;
            default: break;
        }
        // Later, once the toolkit has handled the event itself.
        if (concerned) changedLater_.request();
        // False lets the toolkit go on to handle the event, even when it concerned this window.
        return false;
    }

    std::optional<QPoint> toldPlace() const override { return told_; }

private:
    QPointer<QWidget> window_;
    xcb_atom_t frameExtents_;
    std::function<void()> changed_;
    // Declared after changed_, which its call uses, so it is destroyed first.
    LaterCall changedLater_{*this, [this] { changed_(); }};
    std::optional<QPoint> told_;
};

}  // namespace

std::optional<QMarginsF> announcedFrame(const QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    const std::optional<xcb_window_t> id = nativeId(window);
    if (connection == nullptr || !id) return std::nullopt;
    const auto extents =
        property(connection, *id, atomNamed(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // Four 32-bit values make 16 bytes; any other shape, including a missing property, counts as
    // no announcement.
    if (!extents || extents->format != 32 || xcb_get_property_value_length(extents.get()) != 16)
        return std::nullopt;
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
    // left, right, top, bottom in the screen's pixels
    const qreal ratio = window.devicePixelRatioF();
    // QMarginsF takes left, top, right, bottom, hence the indices 0, 2, 1, 3. Extents of 3, 3, 30,
    // 3 at 150 % give left 2, top 20, right 2, bottom 2.
    return QMarginsF(sides[0] / ratio, sides[2] / ratio, sides[1] / ratio, sides[3] / ratio);
}

std::unique_ptr<WindowManagerWatch> watchFrameAnnouncements(QWidget& window, std::function<void()> changed) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return nullptr;
    return std::make_unique<FrameAnnouncements>(window, atomNamed(connection, "_NET_FRAME_EXTENTS"),
                                                std::move(changed));
}

std::optional<ShownRectangles> shownRectangles(const QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    const std::optional<xcb_window_t> id = nativeId(window);
    if (connection == nullptr || !id) return std::nullopt;
    // The outer rectangle is the window manager's frame window: the
    // window's ancestor that is a child of the root.
    xcb_window_t outer = *id;
    xcb_window_t root = XCB_WINDOW_NONE;
    // Climbs from parent to parent until the next one up is the root. A window without a frame
    // stops at the first step, and outer is then the window itself.
    for (;;) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, outer), nullptr));
        if (!tree) return std::nullopt;
        root = tree->root;
        if (tree->parent == tree->root) break;
        outer = tree->parent;
    }
    // The client's own geometry is relative to its parent, so its corner is translated to the
    // root; only the size is taken from inner. The frame is a child of the root, so its x and y
    // serve as they are.
    const Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, *id, root, 0, 0), nullptr));
    const Reply<xcb_get_geometry_reply_t> inner(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, *id), nullptr));
    const Reply<xcb_get_geometry_reply_t> frame(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, outer), nullptr));
    if (!at || !inner || !frame) return std::nullopt;
    const qreal ratio = window.devicePixelRatioF();
    const auto inWindowPixels = [ratio](int x, int y, int width, int height) {
        // Rounds outwards to whole pixels: at 150 %, x = 100 and width = 100 span 66.67 to 133.33
        // and become left 66, width 68.
        return QRectF(x / ratio, y / ratio, width / ratio, height / ratio).toAlignedRect();
    };
    return ShownRectangles{inWindowPixels(at->dst_x, at->dst_y, inner->width, inner->height),
                           inWindowPixels(frame->x, frame->y, frame->width + 2 * frame->border_width,
                                          frame->height + 2 * frame->border_width)};
}

bool askForFrame(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return false;
    // winId() makes the native window if there is none yet, since the request must name one before
    // the first showing.
    tellWindowManager(connection, static_cast<xcb_window_t>(window.winId()),
                      atomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS"), {});
    return true;
}

void keepOffTaskbar(QWidget& window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> skip{atomNamed(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                         atomNamed(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // The window manager puts WM_STATE on the windows it manages. Only its presence matters here,
    // so any type is accepted.
    const auto managed = property(connection, id, atomNamed(connection, "WM_STATE"), XCB_ATOM_ANY);
    if (managed && managed->type != XCB_ATOM_NONE) {
        // A window the window manager already manages is asked for it.
        constexpr std::uint32_t kAdd = 1;
        constexpr std::uint32_t kFromApplication = 1;
        // One message can carry two states, so both hints go together: action, first atom, second
        // atom, source, and an unused zero.
        tellWindowManager(connection, id, state, {kAdd, skip[0], skip[1], kFromApplication, 0});
        return;
    }
    // Before it is mapped the window carries the state itself, beside what it
    // holds already (the toolkit adds its own to it when it maps the window).
    std::vector<xcb_atom_t> states;
    if (const auto held = property(connection, id, state, XCB_ATOM_ATOM); held && held->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(held.get()));
        // The length is in bytes and an atom takes four, so 8 bytes are two atoms.
        states.assign(atoms, atoms + xcb_get_property_value_length(held.get()) / 4);
    }
    for (const xcb_atom_t wanted : skip) {
        if (std::find(states.begin(), states.end(), wanted) == states.end()) states.push_back(wanted);
    }
    // Replaces the whole property, which is why the held atoms were read first: without them,
    // states set earlier would be lost. Atoms already present are not added again, so a repeated
    // call leaves the list unchanged.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

std::optional<SystemTitleBar> systemTitleBar(const QWidget& /*window*/) { return std::nullopt; }

}  // namespace numvora::ui
