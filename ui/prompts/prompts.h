// The message boxes and the save dialog of both windows, behind one small
// interface so that tests answer them without modal loops.
#pragma once

#include <optional>

#include <QString>

class QWidget;

#include "classify/check.h"
#include "ui/prompts/shown_text.h"

namespace numvora::ui {

inline const QString kMessageBoxTitle = toQString(classify::kMessageTitle);
inline const QString kWindowCaption = toQString(classify::kWindowCaption);

// Each prompt belongs to owner, the window whose action opened it: it opens
// over that window and stays in front of it.
class Prompts {
public:
    virtual ~Prompts() = default;
    // Warning icon, the single button OK.
    virtual void warning(QWidget* owner, const QString& text, const QString& title) = 0;
    // Question icon, OK and Cancel; true for OK, false for any other way out.
    virtual bool askOkCancel(QWidget* owner, const QString& text, const QString& title) = 0;
    // Question icon, Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& title) = 0;
    // A save-file dialog opened in folder with proposedName filled in, listing
    // "*.txt", without an overwrite question of its own.  The chosen full file
    // name, or nothing when the user cancelled.
    virtual std::optional<QString> chooseSaveFile(QWidget* owner, const QString& folder,
                                                  const QString& proposedName) = 0;

protected:
    Prompts() = default;
    Prompts(const Prompts&) = default;
    Prompts& operator=(const Prompts&) = default;
};

}  // namespace numvora::ui
