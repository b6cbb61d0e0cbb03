// The prompts as the user sees them: QMessageBox and QFileDialog.
#pragma once

#include "ui/prompts/prompts.h"

namespace numvora::ui {

class QtPrompts final : public Prompts {
public:
    void warning(QWidget* owner, const QString& text, const QString& title) override;
    bool askOkCancel(QWidget* owner, const QString& text, const QString& title) override;
    bool askYesNo(QWidget* owner, const QString& text, const QString& title) override;
    std::optional<QString> chooseSaveFile(QWidget* owner, const QString& folder,
                                          const QString& proposedName) override;
};

// Loads Qt's own Japanese translations, so that the standard buttons read
// OK, キャンセル, はい, いいえ.  False when they are not installed.
bool installJapaneseQtTranslations();

}  // namespace numvora::ui
