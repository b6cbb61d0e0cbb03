#include "ui/prompts/qt_prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#ifdef Q_OS_WIN
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>
#endif

namespace numvora::ui {

namespace {

// Texts carry CR LF as the program writes them; a label shows a lone line
// feed as the break and a carriage return as a stray glyph.
QString displayed(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const QString& title, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, displayed(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

#ifdef Q_OS_WIN
// The system's common save dialog, given no default extension.  Qt's own
// native dialog takes the first filter's extension as the default, so that
// "report" came back as "report.txt" and the flow's ".txt" made it
// "report.txt.txt"; here the name comes back as the user wrote it.
std::optional<QString> chooseWithCommonDialog(QWidget* owner, const QString& folder,
                                              const QString& proposedName) {
    std::wstring file = proposedName.toStdWString();
    file.resize(32768, L'\0');  // the longest path Windows allows
    const std::wstring initialFolder = QDir::toNativeSeparators(folder).toStdWString();
    static constexpr wchar_t kFilter[] = L"テキスト ファイル (*.txt)\0*.txt\0";
    // Modal for the whole program, as Qt's own dialogs are: no window of it
    // takes input (or a drop) while the dialog is open.
    std::vector<HWND> disabled;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->testAttribute(Qt::WA_WState_Created)) continue;
        const auto handle = reinterpret_cast<HWND>(window->winId());
        if (EnableWindow(handle, FALSE) == 0) disabled.push_back(handle);
    }
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner != nullptr ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    request.lpstrFilter = kFilter;
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrInitialDir = initialFolder.c_str();
    request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    const bool chosen = GetSaveFileNameW(&request) != 0;
    for (HWND handle : disabled) EnableWindow(handle, TRUE);
    if (!chosen) return std::nullopt;
    return QDir::fromNativeSeparators(QString::fromWCharArray(file.c_str()));
}
#endif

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
#ifdef Q_OS_WIN
    return chooseWithCommonDialog(owner(), folder, proposedName);
#else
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
#endif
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
