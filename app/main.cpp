// Program start: the main window, which brings the result list window into
// being, and the event loop until both windows are gone.
#include <QApplication>
#include <QIcon>

#include "ui/fonts/japanese_font.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/qt_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"
#include "ui/title_bar/own_title_bar.h"

int main(int argc, char** argv) {
    numvora::ui::chooseOwnTitleBar();
    QApplication app(argc, argv);
    numvora::ui::findOwnTitleBarIn(numvora::ui::ownPluginFolder());
    QApplication::setApplicationName(QStringLiteral("numvora"));
    numvora::ui::installJapaneseQtTranslations();
    numvora::ui::useJapaneseFontForDialogs();

    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/numvora-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/numvora-32.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);

    numvora::ui::QtPrompts prompts;
    numvora::ui::RealFileSystem fileSystem;
    const numvora::ui::SaveServices services{prompts, fileSystem, numvora::ui::SaveFolders::forThisProgram()};
    numvora::ui::Form1 form1(services);
    form1.show();
    // A save killed halfway left the old list beside its file: say where.
    numvora::ui::sayWhereUnfinishedSavesLeftCopies(services, &form1);
    return QApplication::exec();
}
