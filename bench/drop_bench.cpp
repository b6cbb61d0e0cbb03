// The batch check as a user meets it: FILE dropped onto the check button of
// the real windows (offscreen unless told otherwise), timed from the drop
// event until the result list window is shown holding every line.  Message
// boxes are answered with OK and counted.
//
//   numvora-bench-drop FILE [--save OUT]
//
// prints "lines: N  seconds: S  peak_mb: M  messages: K"; with --save the list
// is then written to OUT as the save flow writes it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#if defined(_WIN32)
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "textio/result_file.h"
#include "textio/text_codec.h"
#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"

namespace {

double peakMegabytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) return 0.0;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
#endif
}

int usage() {
    std::fprintf(stderr, "usage: numvora-bench-drop FILE [--save OUT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == QStringLiteral("--save"))) return usage();
    const QString& file = args[1];
    const QString saveTo = args.size() == 4 ? args[3] : QString();

    using namespace numvora::ui;
    ScriptedPrompts prompts;  // with nothing scripted every warning gets OK
    RealFileSystem fileSystem;
    const SaveServices services{prompts, fileSystem, SaveFolders::forThisProgram()};
    auto form1 = std::make_unique<Form1>(services);
    form1->show();
    QApplication::processEvents();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The toolkit delivers a drop to the widget that accepted the drag's entry.
    const QPoint centre = form1->cmdE->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);

    const auto start = std::chrono::steady_clock::now();
    QApplication::sendEvent(form1->cmdE, &enter);
    QApplication::sendEvent(form1->cmdE, &drop);
    // The batch runs inside the drop; the show and the first layout of the
    // list follow in the event loop.
    QApplication::processEvents();
    const Form2* list = form1->existingForm2();
    const bool shown = list != nullptr && list->isVisible();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t lines = list != nullptr ? list->lines().size() : 0;
    const std::size_t messages = prompts.records().size();

    std::printf("lines: %zu  seconds: %.3f  peak_mb: %.1f  messages: %zu\n", lines, seconds, peakMegabytes(),
                messages);
    if (!shown) {
        std::fprintf(stderr, "the result list window was not shown\n");
        return 1;
    }
    if (!saveTo.isEmpty()) {
        // The bytes the save on close writes: "?" for a character that code
        // page 932 cannot hold, written atomically.
        const auto codec = numvora::textio::makeCp932Codec();
        std::string bytes;
        const auto replaced = list->lines().encodeCp932(*codec, bytes);
        if (replaced.count > 0) std::fprintf(stderr, "written as \"?\": %s\n", replaced.first.c_str());
        const auto outcome =
            numvora::textio::writeFileAtomically(std::filesystem::path(saveTo.toStdU16String()), bytes);
        if (!outcome.ok) {
            std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(saveTo), outcome.reason.c_str());
            return 1;
        }
    }
    // Closing asks whether to save; the unscripted question is answered
    // Cancel, so nothing more is written.
    form1->close();
    return 0;
}
