// The prompts as the user sees them: QMessageBox and QFileDialog.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/prompts/prompts.h"

namespace numvora::ui {

class QtPrompts final : public Prompts {
public:
    // Boxes are centred over parent when it is given and still exists, else
    // over the active window.
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}

    void warning(const QString& text, const QString& title) override;
    bool askOkCancel(const QString& text, const QString& title) override;
    bool askYesNo(const QString& text, const QString& title) override;
    std::optional<QString> chooseSaveFile(const QString& folder, const QString& proposedName) override;

private:
    QWidget* owner() const;
    QPointer<QWidget> parent_;
};

// Loads Qt's own Japanese translations, so that the standard buttons read
// OK, キャンセル, はい, いいえ.  False when they are not installed.
bool installJapaneseQtTranslations();

}  // namespace numvora::ui
