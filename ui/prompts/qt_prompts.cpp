#include "ui/prompts/qt_prompts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>
#include <QTranslator>

namespace numvora::ui {

namespace {

// The icon and the buttons of a title bar, each about as wide as the bar is high.
constexpr int kTitleBarButtons = 4;

QMessageBox::StandardButton runBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const QString& title, QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, withLineBreaks(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    // A window manager cuts a title wider than its box ("Nu... 0.2"); as on
    // Windows, the box is made wide enough for the whole title beside the
    // title bar's icon and buttons.  The box sizes itself to its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
        const int width = QFontMetrics(box.font()).horizontalAdvance(title) + kTitleBarButtons * titleBar;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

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
    QFileDialog dialog(owner, QString(), folder);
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
