#include "ui/main_window/drop_button.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace numvora::ui {

DropButton::DropButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAcceptDrops(true);
}

namespace {

// Any data is welcome, whatever it holds is judged after the drop, but only
// as a copy: a drop taken as a move tells the source that it may delete the
// user's file.
bool acceptAsCopy(QDropEvent* event) {
    if (!event->possibleActions().testFlag(Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

void DropButton::dragEnterEvent(QDragEnterEvent* event) { acceptAsCopy(event); }

void DropButton::dragMoveEvent(QDragMoveEvent* event) { acceptAsCopy(event); }

void DropButton::dropEvent(QDropEvent* event) {
    if (acceptAsCopy(event) && event->mimeData() != nullptr) emit dropped(*event->mimeData());
}

void DropButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    // The Windows styles draw the focus frame themselves; the Linux style
    // draws a focused default button exactly like an unfocused one.
    if (!hasFocus() || QGuiApplication::platformName() == QStringLiteral("windows")) return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    QPainter painter(this);
    QPen dotted(palette().color(QPalette::ButtonText), 1, Qt::CustomDashLine);
    dotted.setDashPattern({1.0, 1.0});
    dotted.setCosmetic(true);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(inside.adjusted(1, 1, -2, -2));
}

}  // namespace numvora::ui
