// A mouse pointer of its own for as long as the object lives; nested ones
// stack, so a message box during a batch can bring back the arrow.
#pragma once

#include <QApplication>
#include <QCursor>

namespace numvora::ui {

class OverrideCursor {
public:
    explicit OverrideCursor(Qt::CursorShape shape) { QApplication::setOverrideCursor(QCursor(shape)); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
    OverrideCursor(const OverrideCursor&) = delete;
    OverrideCursor& operator=(const OverrideCursor&) = delete;
};

}  // namespace numvora::ui
