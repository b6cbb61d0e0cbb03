#include "ui/prompts/qt_prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace numvora::ui {

namespace {

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const QString& title, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, withLineBreaks(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QWidget* QtPrompts::owner() const { return parent_ ? parent_.data() : QApplication::activeWindow(); }

void QtPrompts::warning(const QString& text, const QString& title) {
    runBox(owner(), QMessageBox::Warning, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::askOkCancel(const QString& text, const QString& title) {
    return runBox(owner(), QMessageBox::Question, text, title, QMessageBox::Ok | QMessageBox::Cancel,
                  QMessageBox::Ok) == QMessageBox::Ok;
}

bool QtPrompts::askYesNo(const QString& text, const QString& title) {
    return runBox(owner(), QMessageBox::Question, text, title, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::chooseSaveFile(const QString& folder, const QString& proposedName) {
    QFileDialog dialog(owner(), QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The save flow asks its own question, about the name with ".txt" added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(QStringLiteral("テキスト ファイル (*.txt)"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

bool installJapaneseQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(QStringLiteral("qtbase_ja"),
                          QCoreApplication::applicationDirPath() + QStringLiteral("/translations"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace numvora::ui
