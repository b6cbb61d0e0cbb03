#include "ui/prompts/qt_prompts.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QTranslator>

#include "ui/geometry/dialog_on_screen.h"
#include "ui/geometry/window_system.h"

#ifdef Q_OS_WIN
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>
#endif

namespace numvora::ui {

namespace {

// The icon and the buttons of a title bar, each about as wide as the bar is high.
constexpr int kTitleBarButtons = 4;

// The client width in which a title bar shows the whole title, as far as the
// program can know it: the title in the box's font and, as title bars mostly
// write it, in bold, beside the icon and the buttons and a bar's height of
// room around the text.  The bar's height is the owner's, as the window
// manager announced its frame (under X11; a message box gets the same
// title bar), else the style's title bar height.  Where the window system
// says in which font it writes titles and how high its bars are (Windows),
// also the title in that font beside as many of its bars.  Never less than
// the title in the box's font beside four of the style's bars.
int clientWidthForTitle(const QMessageBox& box, const QWidget* owner, const QString& title) {
    const int styleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int plain = QFontMetrics(box.font()).horizontalAdvance(title) + kTitleBarButtons * styleBar;
    QFont bold = box.font();
    bold.setBold(true);
    const int boldTitle = QFontMetrics(bold).horizontalAdvance(title);
    std::optional<QMarginsF> frame;
    if (owner != nullptr) frame = announcedFrame(*owner->window());
    const int bar = frame ? static_cast<int>(std::ceil(frame->top())) : styleBar;
    const int inBoxFont = std::max(plain, boldTitle + (kTitleBarButtons + 1) * bar);
    const std::optional<SystemTitleBar> system = systemTitleBar(box);
    if (!system) return inBoxFont;
    return std::max(inBoxFont, QFontMetrics(system->font).horizontalAdvance(title) +
                                   (kTitleBarButtons + 1) * system->height);
}

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const QString& title, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, withLineBreaks(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    // A window manager cuts a title wider than its box ("Nu... 0.2"); as on
    // Windows, the box is made wide enough for the whole title.  The box
    // sizes itself to its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(clientWidthForTitle(box, parent, title), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    const DialogOnScreen onScreen(box, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

#ifdef Q_OS_WIN
// The system's common save dialog, given no default extension.  Qt's own
// native dialog takes the first filter's extension as the default, so that
// "report" would come back as "report.txt" and the flow's ".txt" would make
// it "report.txt.txt"; here the name comes back as the user wrote it.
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

void QtPrompts::warning(QWidget* owner, const QString& text, const QString& title) {
    runBox(owner, QMessageBox::Warning, text, title, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtPrompts::askOkCancel(QWidget* owner, const QString& text, const QString& title) {
    return runBox(owner, QMessageBox::Question, text, title, QMessageBox::Ok | QMessageBox::Cancel,
                  QMessageBox::Ok) == QMessageBox::Ok;
}

bool QtPrompts::askYesNo(QWidget* owner, const QString& text, const QString& title) {
    return runBox(owner, QMessageBox::Question, text, title, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::chooseSaveFile(QWidget* owner, const QString& folder,
                                                 const QString& proposedName) {
#ifdef Q_OS_WIN
    return chooseWithCommonDialog(owner, folder, proposedName);
#else
    QFileDialog dialog(owner, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The save flow asks its own question, about the name with ".txt" added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilter(QStringLiteral("テキスト ファイル (*.txt)"));
    dialog.selectFile(proposedName);
    const DialogOnScreen onScreen(dialog, owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
#endif
}

bool installJapaneseQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The program's own copy first (a Windows build carries one), then the
    // system's (Linux), then a copy deployed beside the program with a Qt
    // of DLLs.
    if (!translator->load(QStringLiteral("qtbase_ja"), QStringLiteral(":/translations")) &&
        !translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !translator->load(QStringLiteral("qtbase_ja"),
                          QCoreApplication::applicationDirPath() + QStringLiteral("/translations"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace numvora::ui
