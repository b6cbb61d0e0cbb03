// The program's title bar for the Wayland platform where the compositor
// leaves the decorations to the window: the stock one's look and behaviour
// (drag the bar to move, the buttons act), but only the buttons that the
// window's flags offer (title_bar_layout.h).
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPalette>
#include <QtGui/QStaticText>
#include <QtGui/QWindow>

#include <QtWaylandClient/private/qwaylandabstractdecoration_p.h>
#include <QtWaylandClient/private/qwaylanddecorationplugin_p.h>
#include <QtWaylandClient/private/qwaylandshellsurface_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>

#include <optional>

#include "ui/title_bar/title_bar_layout.h"
#include "ui/title_bar/title_bar_property.h"

namespace numvora::ui {
namespace {

using QtWaylandClient::QWaylandAbstractDecoration;
using QtWaylandClient::QWaylandInputDevice;

// Turns the window's flags into the plain answers that layOutTitleBar takes. The size is fixed
// when minimum and maximum are equal, so it is worked out here and not read from a flag.
WindowOffer offerOf(const QWindow& window) {
    const Qt::WindowFlags flags = window.flags();
    return {.customised = flags.testFlag(Qt::CustomizeWindowHint),
            .closeHint = flags.testFlag(Qt::WindowCloseButtonHint),
            .minimiseHint = flags.testFlag(Qt::WindowMinimizeButtonHint),
            .maximiseHint = flags.testFlag(Qt::WindowMaximizeButtonHint),
            .fixedSize = window.minimumSize() == window.maximumSize()};
}

// Paints the frame and answers the pointer and touch on it. Painting and hit testing both go
// through layout() and rectOf(), so a button reacts exactly where it is drawn; a change to the
// geometry belongs in those two.
class TitleBar : public QWaylandAbstractDecoration {
public:
    TitleBar() {
        QTextOption option(Qt::AlignHCenter | Qt::AlignVCenter);
        option.setWrapMode(QTextOption::NoWrap);
        title_.setTextOption(option);
    }

protected:
    QMargins margins(MarginsType type = Full) const override {
        // The bar draws no shadow, so it reports none. Otherwise the frame takes 3 pixels at the
        // left, right and bottom and 30 at the top.
        if (type == ShadowsOnly) return {};
        return {3, 30, 3, 3};
    }

    void paint(QPaintDevice* device) override;
    bool handleMouse(QWaylandInputDevice* input, const QPointF& local, const QPointF& global,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) override;
    bool handleTouch(QWaylandInputDevice* input, const QPointF& local, const QPointF& global,
                     QEventPoint::State state, Qt::KeyboardModifiers modifiers) override;

private:
    TitleBarLayout layout() const {
        // QRect::right() is the last pixel inside, while layOutTitleBar wants the first one
        // outside: a frame 300 wide from 0 has right() 299 and passes 300. The layout is worked
        // out afresh on each call, so changed flags or sizes need no invalidation.
        return layOutTitleBar(offerOf(*window()), waylandWindow()->windowContentGeometry().right() + 1);
    }
    QRectF rectOf(const PlacedButton& placed) const {
        // Centres the button in the bar's height: (30 - 18) / 2 = 6, so it covers 6 to 24.
        const qreal top = (margins().top() - kTitleBarButtonWidth) / 2.0;
        return {qreal(placed.left), top, kTitleBarButtonWidth, kTitleBarButtonWidth};
    }
    std::optional<TitleBarButton> buttonAt(const QPointF& local) const {
        for (const PlacedButton& placed : layout().buttons) {
            if (rectOf(placed).contains(local)) return placed.button;
        }
        return std::nullopt;
    }
    void press(TitleBarButton button) {
        switch (button) {
            // Sent as a close event, which lets the window refuse it as it could any other.
            case TitleBarButton::Close: QWindowSystemInterface::handleCloseEvent(window()); break;
            case TitleBarButton::Maximise:
                // The exclusive or flips the maximised bit alone, so the same button maximises and
                // restores.
                window()->setWindowStates(window()->windowStates() ^ Qt::WindowMaximized);
                break;
            case TitleBarButton::Minimise: window()->setWindowState(Qt::WindowMinimized); break;
        }
    }
    // A button acts when the left button is let go over the one it went
    // down on.
    bool clicked(Qt::MouseButtons buttons, TitleBarButton button) {
        // isLeftClicked and isLeftReleased compare these buttons with the ones last given to
        // setMouseButtons, so handleMouse may store the new state only after this call.
        if (isLeftClicked(buttons)) {
            pressed_ = button;
            return false;
        }
        const bool released = isLeftReleased(buttons) && pressed_ == button;
        // A release over a different button forgets the press as well: down on close and up on
        // minimise does nothing, and the next click starts anew.
        if (isLeftReleased(buttons)) pressed_.reset();
        return released;
    }
    void edge(QWaylandInputDevice* input, Qt::Edges edges, Qt::CursorShape cursor, Qt::MouseButtons buttons);
    void paintButton(QPainter& painter, const PlacedButton& placed, const QPen& pen) const;
    // Tells, as a property of the window, which buttons its bar shows.
    void sayButtons(const TitleBarLayout& layout) const;

    QStaticText title_;
    // The button that the left press went down on; empty when no press is remembered.
    std::optional<TitleBarButton> pressed_;
};

void TitleBar::paint(QPaintDevice* device) {
    const QPalette palette;
    const bool active = window()->handle()->isActive();
    const QColor foreground =
        palette.color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QColor background = palette.color(QPalette::Active, QPalette::Window);
    const QRect whole = waylandWindow()->windowContentGeometry();
    const QMargins frame = margins();
    const QRect top(whole.left(), whole.top(), whole.width(), frame.top());
    // Four strips around the content, which is left unpainted. For a frame of 300 by 200 at the
    // origin, the top covers rows 0 to 29, the bottom 197 to 199, and the sides the 167 rows
    // between.
    const QRect sides[] = {
        top, QRect(whole.left(), whole.bottom() + 1 - frame.bottom(), whole.width(), frame.bottom()),
        QRect(whole.left(), frame.top(), frame.left(), whole.height() - frame.top() - frame.bottom()),
        QRect(whole.right() + 1 - frame.right(), whole.top() + frame.top(), frame.right(),
              whole.height() - frame.top() - frame.bottom())};
    const TitleBarLayout bar = layout();
    // Told at each paint, from the same layout that is drawn below, so the property matches what
    // is on screen.
    sayButtons(bar);

    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(whole, 3, 3);
    // The same rounded shape is filled through each strip's clip, which rounds the outer corners
    // and keeps the inner edges straight.
    for (const QRect& side : sides) {
        painter.save();
        painter.setClipRect(side);
        painter.fillPath(rounded, background);
        painter.restore();
    }

    const QIcon icon = waylandWindow()->windowIcon();
    constexpr int kIconSize = 22;
    if (!icon.isNull()) {
        icon.paint(&painter, QRect(frame.left() + kTitleBarButtonSpacing, 4, kIconSize, kIconSize));
    }
    const QString text = window()->title();
    if (!text.isEmpty()) {
        // The stock bar's size of title, measured in the font it is drawn in.
        QFont font = painter.font();
        font.setPixelSize(14);
        // The text is laid out again only when the title changes. It is prepared in the font set
        // below, so that size() fits what is drawn.
        if (title_.text() != text) {
            title_.setText(text);
            title_.prepare(QTransform(), font);
        }
        QRect room = top;
        // The title's room starts at 3 + 5 = 8 without an icon, and at 8 + 22 + 5 = 35 with one.
        room.setLeft(frame.left() + kTitleBarButtonSpacing +
                     (icon.isNull() ? 0 : kIconSize + kTitleBarButtonSpacing));
        room.setRight(bar.titleRight);
        painter.save();
        painter.setClipRect(room);
        painter.setFont(font);
        painter.setPen(foreground);
        const QSizeF size = title_.size();
        // Centred on the whole bar and not on the room left for it: a title 100 wide in a bar of
        // 300 starts at 100. One too long for its room is cut by the clip, so it can't run over
        // the icon or the buttons.
        painter.drawStaticText(QPoint(top.left() + int((top.width() - size.width()) / 2),
                                      top.top() + int((top.height() - size.height()) / 2)),
                               title_);
        painter.restore();
    }

    const QPen pen(foreground);
    for (const PlacedButton& placed : bar.buttons) paintButton(painter, placed, pen);
}

void TitleBar::paintButton(QPainter& painter, const PlacedButton& placed, const QPen& pen) const {
    const QRectF rect = rectOf(placed);
    // Saved and restored for each button, since the branches change the pen, the brush and the
    // antialiasing.
    painter.save();
    QPen thick = pen;
    thick.setWidth(2);
    switch (placed.button) {
        case TitleBarButton::Close: {
            // A cross of about 7.8 pixels a side in a button of 18, around its centre.
            const qreal cross = rect.height() / 2.3;
            const QRectF box(rect.center().x() - cross / 2, rect.center().y() - cross / 2, cross, cross);
            painter.setPen(thick);
            painter.drawLine(box.topLeft(), box.bottomRight());
            painter.drawLine(box.bottomLeft(), box.topRight());
            break;
        }
        case TitleBarButton::Maximise: {
            // Straight lines stay sharp without antialiasing; only the diagonal cross keeps it.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(pen);
            const QRectF box = rect.adjusted(4, 5, -4, -5);
            if (window()->windowStates() & Qt::WindowMaximized) {
                constexpr qreal kInset = 2;
                // Two overlapping frames stand for restoring: the back one up and to the right,
                // then the front one down and to the left. The front one is filled with the bar's
                // background to hide the lines behind it, so it must be drawn second.
                painter.drawRect(box.adjusted(kInset, 0, 0, -kInset));
                painter.setBrush(QPalette().color(QPalette::Active, QPalette::Window));
                painter.drawRect(box.adjusted(0, kInset, -kInset, 0));
            } else {
                painter.drawRect(box);
                // A second line under the top edge thickens it, like a small window's title bar.
                painter.drawLine(QLineF(box.left(), box.top() + 1, box.right(), box.top() + 1));
            }
            break;
        }
        case TitleBarButton::Minimise: {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(thick);
            const QRectF box = rect.adjusted(5, 5, -5, -5);
            painter.drawLine(box.bottomLeft(), box.bottomRight());
            break;
        }
    }
    painter.restore();
}

void TitleBar::sayButtons(const TitleBarLayout& layout) const {
    QStringList names;
    for (const PlacedButton& placed : layout.buttons) {
        const std::string_view name = nameOf(placed.button);
        // The length is passed along because a string_view need not end in a null.
        names.append(QString::fromLatin1(name.data(), qsizetype(name.size())));
    }
    // Written only when the list differs, so repeated paints leave the property alone.
    if (window()->property(kTitleBarButtonsProperty).toStringList() != names) {
        window()->setProperty(kTitleBarButtonsProperty, names);
    }
}

// The frame's edges resize a window that can change its size, as the stock
// bar's do; a window of one size has nothing to resize.
// The cursor over a frame's edge or corner.
Qt::CursorShape cursorOver(Qt::Edges edges) {
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    // Opposite corners share a diagonal. Corners are tested before single edges, since a corner
    // has two edges set and would otherwise get a straight cursor.
    if ((top && left) || (bottom && right)) return Qt::SizeFDiagCursor;
    if ((top && right) || (bottom && left)) return Qt::SizeBDiagCursor;
    return top || bottom ? Qt::SplitVCursor : Qt::SplitHCursor;
}

void TitleBar::edge(QWaylandInputDevice* input, Qt::Edges edges, Qt::CursorShape cursor,
                    Qt::MouseButtons buttons) {
    // The cursor is put back here, as it may still have another shape from elsewhere on the frame.
    // handleMouse still counts the event as handled.
    if (offerOf(*window()).fixedSize) {
        waylandWindow()->restoreMouseCursor(input);
        return;
    }
    waylandWindow()->setMouseCursor(input, cursor);
    startResize(input, edges, buttons);
}

// The first match wins: resizing edges, then the content, the window menu, a button, and last the
// bare bar, which moves the window.
bool TitleBar::handleMouse(QWaylandInputDevice* input, const QPointF& local, const QPointF& global,
                           Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    Q_UNUSED(global);
    Q_UNUSED(modifiers);
    const QRect whole = waylandWindow()->windowContentGeometry();
    const QMargins frame = margins();
    const bool inBar = local.y() <= whole.top() + frame.top();
    Qt::Edges edges;
    if (local.x() <= whole.left() + frame.left()) edges |= Qt::LeftEdge;
    if (local.x() > whole.right() - frame.right()) edges |= Qt::RightEdge;
    // The top edge is as thin as the bottom one, 3 pixels. Measured by frame.top(), it would take
    // all 30 rows of the bar and leave no place for moving or the buttons.
    if (inBar && local.y() <= whole.top() + frame.bottom()) {
        edges |= Qt::TopEdge;
    } else if (!inBar && local.y() > whole.bottom() - frame.bottom()) {
        edges |= Qt::BottomEdge;
    }
    if (edges) {
        edge(input, edges, cursorOver(edges), buttons);
    } else if (!inBar) {
        waylandWindow()->restoreMouseCursor(input);
        // The buttons are stored even for an event that is not the frame's, so that the next press
        // or release is compared with the latest state.
        setMouseButtons(buttons);
        return false;
    } else if (isRightClicked(buttons)) {
        showWindowMenu(input);
    } else if (const std::optional<TitleBarButton> button = buttonAt(local)) {
        if (clicked(buttons, *button)) press(*button);
    } else {
        waylandWindow()->restoreMouseCursor(input);
        startMove(input, buttons);
    }
    // Stored last: the calls above find presses and releases by comparing with the previous state,
    // and would see no change if it were replaced first.
    setMouseButtons(buttons);
    return true;
}

bool TitleBar::handleTouch(QWaylandInputDevice* input, const QPointF& local, const QPointF& global,
                           QEventPoint::State state, Qt::KeyboardModifiers modifiers) {
    Q_UNUSED(global);
    Q_UNUSED(modifiers);
    // Touch acts at once when the finger goes down, without waiting for the release as the mouse
    // does, so pressed_ plays no part. It has no resizing edges either: the bar's top rows move
    // the window.
    if (state != QEventPoint::Pressed) return false;
    if (const std::optional<TitleBarButton> button = buttonAt(local)) {
        press(*button);
    } else if (local.y() <= margins().top()) {
        waylandWindow()->shellSurface()->move(input);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// Qt's plugin loader picks this factory by the keys in title_bar_plugin.json, so create() makes
// the one kind of bar it has without looking at the key.
class TitleBarPlugin : public QtWaylandClient::QWaylandDecorationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QWaylandDecorationFactoryInterface_iid FILE "title_bar_plugin.json")
public:
    QWaylandAbstractDecoration* create(const QString& key, const QStringList& parameters) override {
        Q_UNUSED(key);
        Q_UNUSED(parameters);
        // The platform owns what it asked for.
        return new TitleBar();
    }
};

}  // namespace numvora::ui

#include "title_bar_plugin.moc"
