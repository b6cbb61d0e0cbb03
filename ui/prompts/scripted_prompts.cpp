/*
 * Scripting calls append entries to one queue, script_, and return the object so that they chain;
 * the prompts take entries from its front, so answers must be scripted in the order the prompts
 * will come. Each prompt adds its record before it looks at the queue, so an unanswered one is
 * recorded too. Questions and save dialogs share next(), while a warning looks at the front entry
 * itself and leaves unscripted_ alone.
 */
#include "ui/prompts/scripted_prompts.h"

namespace numvora::ui {

ScriptedPrompts& ScriptedPrompts::thenAnswer(bool positive) {
    script_.push_back({AnswerKind::Reply, positive, {}});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::thenDismiss() {
    script_.push_back({AnswerKind::Dismiss, true, {}});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::thenChoose(const QString& fullName) {
    script_.push_back({AnswerKind::Choice, true, fullName});
    return *this;
}

ScriptedPrompts& ScriptedPrompts::thenCancelDialog() {
    script_.push_back({AnswerKind::Choice, false, {}});
    return *this;
}

ScriptedPrompts::Answer ScriptedPrompts::next(AnswerKind kind) {
    // A mismatched entry stays at the front and holds up those behind it: with a Choice there, two
    // questions both get false and add 2 to unscripted_.
    if (script_.empty() || script_.front().kind != kind) {
        ++unscripted_;
        return {kind, false, {}};
    }
    Answer answer = script_.front();
    script_.pop_front();
    return answer;
}

void ScriptedPrompts::warning(QWidget* owner, const QString& text, const QString& title) {
    records_.push_back({PromptKind::Warning, title, text, {}, {}, owner});
    // OK is a warning's only button, so it needs no script.
    if (!script_.empty() && script_.front().kind == AnswerKind::Dismiss) script_.pop_front();
}

bool ScriptedPrompts::askOkCancel(QWidget* owner, const QString& text, const QString& title) {
    records_.push_back({PromptKind::OkCancel, title, text, {}, {}, owner});
    return next(AnswerKind::Reply).positive;
}

bool ScriptedPrompts::askYesNo(QWidget* owner, const QString& text, const QString& title) {
    records_.push_back({PromptKind::YesNo, title, text, {}, {}, owner});
    return next(AnswerKind::Reply).positive;
}

std::optional<QString> ScriptedPrompts::chooseSaveFile(QWidget* owner, const QString& folder,
                                                       const QString& proposedName) {
    records_.push_back({PromptKind::SaveDialog, {}, {}, folder, proposedName, owner});
    Answer choice = next(AnswerKind::Choice);
    // To the caller a scripted cancel and an unscripted dialog look the same; unscripted() tells
    // them apart.
    if (!choice.positive) return std::nullopt;
    return choice.fullName;
}

}  // namespace numvora::ui
