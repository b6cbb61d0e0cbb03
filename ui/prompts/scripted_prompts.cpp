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
    if (script_.empty() || script_.front().kind != kind) {
        ++unscripted_;
        return {kind, false, {}};
    }
    Answer answer = script_.front();
    script_.pop_front();
    return answer;
}

void ScriptedPrompts::warning(const QString& text, const QString& title) {
    records_.push_back({PromptKind::Warning, title, text, {}, {}});
    // OK is a warning's only button, so it needs no script.
    if (!script_.empty() && script_.front().kind == AnswerKind::Dismiss) script_.pop_front();
}

bool ScriptedPrompts::askOkCancel(const QString& text, const QString& title) {
    records_.push_back({PromptKind::OkCancel, title, text, {}, {}});
    return next(AnswerKind::Reply).positive;
}

bool ScriptedPrompts::askYesNo(const QString& text, const QString& title) {
    records_.push_back({PromptKind::YesNo, title, text, {}, {}});
    return next(AnswerKind::Reply).positive;
}

std::optional<QString> ScriptedPrompts::chooseSaveFile(const QString& folder, const QString& proposedName) {
    records_.push_back({PromptKind::SaveDialog, {}, {}, folder, proposedName});
    Answer choice = next(AnswerKind::Choice);
    if (!choice.positive) return std::nullopt;
    return choice.fullName;
}

}  // namespace numvora::ui
