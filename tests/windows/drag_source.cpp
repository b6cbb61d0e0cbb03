// A small window that drags the files named on its command line as soon as
// the mouse is pressed on it, and then prints "dropped" or "refused": the
// X11 drag source from which the end-to-end run of the Windows program under
// Wine drops a file onto the check button (scripts/windows-e2e).  The
// scripts find it by its title.
#include <cstdio>

#include <QApplication>
#include <QUrl>

#include "ui/tests_support/drag_source.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QApplication::arguments().mid(1)) urls << QUrl::fromLocalFile(path);
    numvora::ui::DragSource source(urls, [](Qt::DropAction done) {
        std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "dropped");
        std::fflush(stdout);
    });
    source.setWindowTitle(QStringLiteral("numvora drag source"));
    source.setFixedSize(60, 60);
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
