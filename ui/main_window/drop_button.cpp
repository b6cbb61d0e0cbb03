#include "ui/main_window/drop_button.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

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

}  // namespace numvora::ui
