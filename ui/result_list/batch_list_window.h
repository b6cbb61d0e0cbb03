// What the batch check of a drop needs of the result list window, without
// the window toolkit: the list's entries and the window's geometry.  Widths
// and edges are twips.
#pragma once

#include "ui/result_list/result_lines.h"

namespace numvora::ui {

// The result list window's half: the list and the window around it.
class BatchListWindow {
public:
    virtual ~BatchListWindow() = default;
    // The list's entries, to which the batch appends directly; the rows
    // appended since the last call appear with showAppendedLines().
    virtual ResultLines& resultLines() = 0;
    virtual void showAppendedLines() = 0;
    virtual float listWidth() const = 0;
    virtual void setListWidth(float width) = 0;
    virtual void setListLeft(float left) = 0;
    virtual void setOuterWidth(float width) = 0;  // frame included
    virtual float clientWidth() const = 0;
    virtual void setLeft(float left) = 0;  // outer left edge; the top stays
    // Shown, not modally, in front of the other windows.
    virtual void showInFront() = 0;

protected:
    BatchListWindow() = default;
    BatchListWindow(const BatchListWindow&) = default;
    BatchListWindow& operator=(const BatchListWindow&) = default;
};

}  // namespace numvora::ui
