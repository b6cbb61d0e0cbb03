// Prompts answered from a script, for tests and benchmarks: every prompt is
// recorded, and answered by the next scripted answer.  A warning needs no
// script (OK is its only button; a scripted dismissal is taken when next).
// A question or dialog met with the script used up, or with an answer of
// another kind next, gets the
// negative answer (Cancel, No, cancelled) so that nothing waits, and is
// counted as unscripted.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include <QString>

#include "ui/prompts/prompts.h"

namespace numvora::ui {

enum class PromptKind { Warning, OkCancel, YesNo, SaveDialog };

struct PromptRecord {
    PromptKind kind;
    QString title;         // empty for the save dialog
    QString text;          // empty for the save dialog
    QString folder;        // save dialog only
    QString proposedName;  // save dialog only
    const QWidget* owner = nullptr;
};

class ScriptedPrompts final : public Prompts {
public:
    // The next question gets a positive (OK, Yes) or negative (Cancel, No) answer.
    ScriptedPrompts& thenAnswer(bool positive);
    // The next warning is dismissed with OK (only needed between other answers).
    ScriptedPrompts& thenDismiss();
    // The next save dialog returns fullName, or is cancelled.
    ScriptedPrompts& thenChoose(const QString& fullName);
    ScriptedPrompts& thenCancelDialog();

    const std::vector<PromptRecord>& records() const { return records_; }
    std::size_t unscripted() const { return unscripted_; }
    std::size_t pending() const { return script_.size(); }
    void clearRecords() { records_.clear(); }

    void warning(QWidget* owner, const QString& text, const QString& title) override;
    bool askOkCancel(QWidget* owner, const QString& text, const QString& title) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& title) override;
    std::optional<QString> chooseSaveFile(QWidget* owner, const QString& folder,
                                          const QString& proposedName) override;

private:
    enum class AnswerKind { Dismiss, Reply, Choice };
    struct Answer {
        AnswerKind kind;
        bool positive = false;  // a reply's OK or Yes; a choice that was made
        QString fullName;       // a choice's name
    };

    // The next scripted answer when it is of kind; otherwise counted as
    // unscripted and answered negatively.
    Answer next(AnswerKind kind);

    std::deque<Answer> script_;
    std::vector<PromptRecord> records_;
    std::size_t unscripted_ = 0;
};

}  // namespace numvora::ui
