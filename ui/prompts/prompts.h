// The message boxes and the save dialog of both windows, behind one small
// interface so that tests answer them without modal loops.
#pragma once

#include <optional>

#include <QString>

#include "classify/check.h"
#include "ui/prompts/shown_text.h"

namespace numvora::ui {

inline const QString kMessageBoxTitle = toQString(classify::kMessageTitle);
inline const QString kWindowCaption = toQString(classify::kWindowCaption);

class Prompts {
public:
    virtual ~Prompts() = default;
    // Warning icon, the single button OK.
    virtual void warning(const QString& text, const QString& title) = 0;
    // Question icon, OK and Cancel; true for OK, false for any other way out.
    virtual bool askOkCancel(const QString& text, const QString& title) = 0;
    // Question icon, Yes and No; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& title) = 0;
    // A save-file dialog opened in folder with proposedName filled in, listing
    // "*.txt", without an overwrite question of its own.  The chosen full file
    // name, or nothing when the user cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString& folder, const QString& proposedName) = 0;

protected:
    Prompts() = default;
    Prompts(const Prompts&) = default;
    Prompts& operator=(const Prompts&) = default;
};

}  // namespace numvora::ui
