// The program's two windows in a process of their own, as the program starts
// them, for the fresh-start test (fresh_start_tests.cpp), which starts it
// anew for each round and drops a file onto it with the pointer.  Prompts are
// scripted: a drop of a file of numbers shows none.  It prints a line
// whenever what the test needs to know changes, and runs until it is ended:
//   main=ID list=ID target=X,Y shown=0|1 list_left=N list_width=N client_width=N prompts=N
// (the windows' X ids; the check button's centre in the screen's pixels; the
// list window shown; List1's left edge and width and the list window's
// client width in the window's pixels; the prompts shown so far).
#include <cmath>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"

namespace {

using numvora::ui::Form1;
using numvora::ui::Form2;

std::string stateOf(const Form1& form, const numvora::ui::ScriptedPrompts& prompts) {
    const Form2* list = form.existingForm2();
    const QPointF target =
        QPointF(form.cmdE->mapToGlobal(form.cmdE->rect().center())) * form.devicePixelRatioF();
    const bool shown = list != nullptr && list->isVisible();
    return "main=" + std::to_string(form.internalWinId()) +
           " list=" + std::to_string(list != nullptr ? list->internalWinId() : 0) +
           " target=" + std::to_string(std::lround(target.x())) + "," +
           std::to_string(std::lround(target.y())) + " shown=" + (shown ? "1" : "0") +
           " list_left=" + std::to_string(list != nullptr ? list->List1->x() : 0) +
           " list_width=" + std::to_string(list != nullptr ? list->List1->width() : 0) +
           " client_width=" + std::to_string(list != nullptr ? list->width() : 0) +
           " prompts=" + std::to_string(prompts.records().size());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QTemporaryDir folder;
    numvora::ui::ScriptedPrompts prompts;
    numvora::ui::RealFileSystem files;
    const numvora::ui::SaveServices services{prompts, files, {folder.path(), folder.path()}};
    Form1 form(services);
    form.show();

    std::string printed;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string now = stateOf(form, prompts);
        if (now == printed) return;
        printed = now;
        std::printf("%s\n", now.c_str());
        std::fflush(stdout);
    });
    watch.start(20);
    return QApplication::exec();
}
