#include "ui/main_window/drop_button.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace numvora::ui {

DropButton::DropButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAcceptDrops(true);
}

// Any data is welcome: what it holds is judged after the drop.
void DropButton::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void DropButton::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropButton::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    if (event->mimeData() != nullptr) emit dropped(*event->mimeData());
}

}  // namespace numvora::ui
