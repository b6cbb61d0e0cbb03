// The batch check as a user meets it: FILE dropped onto the check button of
// the real windows (offscreen unless told otherwise), timed from the drop
// event until the result list window is shown holding every line, then the
// close of that window (its lines freed).  Message boxes are answered with OK
// and counted.
//
//   numvora-bench-drop FILE [--save OUT | --hold SECONDS]
//   numvora-bench-drop --empty-model LINES
//
// prints "lines: N  seconds: S  peak_mb: M  messages: K" (the peak up to the
// shown list), with --save "save_seconds: W  save_bytes: B  save_peak_mb: P"
// (the list written to OUT as the save on close writes it: encoded, written
// atomically, flushed to disk), and then "close_ms: C".
// --empty-model is the floor beside it: the same windows, and a list view of
// the result window's size over a model of LINES rows that holds nothing,
// timed from the insertion of the rows until it is shown.  The peak memory is
// the program's own (VmHWM on Linux, which a parent's peak does not reach).
// --hold keeps the windows on screen for SECONDS after the drop, for a look
// at them (scripts/screenshot-drop).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QAbstractListModel>
#include <QApplication>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QUrl>

#if defined(_WIN32)
#include <windows.h>
// windows.h first
#include <psapi.h>
#endif

#include "textio/record_bytes.h"
#include "textio/text_codec.h"
#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double peakMegabytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) return 0.0;
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    }
    return 0.0;
#endif
}

// Rows that hold nothing: the list view's own cost for so many rows.
class EmptyModel final : public QAbstractListModel {
public:
    void setRows(int rows) {
        beginInsertRows({}, 0, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return shown_;
    }

private:
    int rows_ = 0;
    QString shown_ = QStringLiteral("09012345678 → ツーカーセルラー 東海");
};

int emptyModelFloor(numvora::ui::Form1& form1, int rows) {
    auto window = std::make_unique<QWidget>();
    window->setGeometry(form1.existingForm2()->geometry());
    auto* view = new QListView(window.get());
    view->setGeometry(form1.existingForm2()->List1->geometry());
    view->setUniformItemSizes(true);
    auto* model = new EmptyModel;
    model->setParent(view);
    view->setModel(model);

    const auto start = Clock::now();
    model->setRows(rows);
    window->show();
    QApplication::processEvents();
    const double seconds = secondsSince(start);
    const auto closeStart = Clock::now();
    window.reset();
    const double closeMs = secondsSince(closeStart) * 1000.0;
    std::printf("lines: %d  seconds: %.3f  close_ms: %.1f  peak_mb: %.1f  messages: 0\n", rows, seconds,
                closeMs, peakMegabytes());
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: numvora-bench-drop FILE [--save OUT | --hold SECONDS]\n       numvora-bench-drop "
                 "--empty-model LINES\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool floor = args.size() == 3 && args[1] == QStringLiteral("--empty-model");
    const bool hold = args.size() == 4 && args[2] == QStringLiteral("--hold");
    if (!floor && !hold && args.size() != 2 && !(args.size() == 4 && args[2] == QStringLiteral("--save")))
        return usage();

    using namespace numvora::ui;
    ScriptedPrompts prompts;  // with nothing scripted every warning gets OK
    RealFileSystem fileSystem;
    const SaveServices services{prompts, fileSystem, SaveFolders::forThisProgram()};
    auto form1 = std::make_unique<Form1>(services);
    form1->show();
    QApplication::processEvents();
    if (floor) return emptyModelFloor(*form1, args[2].toInt());

    const QString& file = args[1];
    const QString saveTo = args.size() == 4 && !hold ? args[3] : QString();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The toolkit delivers a drop to the widget that accepted the drag's entry.
    const QPoint centre = form1->cmdE->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);

    const auto start = Clock::now();
    QApplication::sendEvent(form1->cmdE, &enter);
    QApplication::sendEvent(form1->cmdE, &drop);
    // The batch runs inside the drop; the show and the first layout of the
    // list follow in the event loop.
    QApplication::processEvents();
    Form2* list = form1->existingForm2();
    const bool shown = list != nullptr && list->isVisible();
    const double seconds = secondsSince(start);
    const std::size_t lines = list != nullptr ? list->lines().size() : 0;
    const std::size_t messages = prompts.records().size();
    if (!shown) {
        std::fprintf(stderr, "the result list window was not shown\n");
        return 1;
    }
    std::printf("lines: %zu  seconds: %.3f  peak_mb: %.1f  messages: %zu\n", lines, seconds, peakMegabytes(),
                messages);
    if (hold) {
        const auto until = Clock::now() + std::chrono::duration<double>(args[3].toDouble());
        while (Clock::now() < until) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    if (!saveTo.isEmpty()) {
        // What the save on close does once the user has chosen the file: the
        // bytes with "?" for a character that code page 932 cannot hold,
        // written atomically.
        const auto saveStart = Clock::now();
        const auto codec = numvora::textio::makeCp932Codec();
        std::string bytes;
        const auto replaced = list->lines().encodeCp932(*codec, bytes);
        const auto outcome =
            numvora::textio::writeFileAtomically(std::filesystem::path(saveTo.toStdU16String()), bytes);
        const double saveSeconds = secondsSince(saveStart);
        if (replaced.count > 0)
            std::fprintf(stderr, "written as \"?\": %zu characters, the first on line %zu\n", replaced.count,
                         replaced.line);
        if (!outcome.ok) {
            std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(saveTo), outcome.reason.c_str());
            return 1;
        }
        std::printf("save_seconds: %.3f  save_bytes: %zu  save_peak_mb: %.1f\n", saveSeconds, bytes.size(),
                    peakMegabytes());
    }

    // Closing asks whether to save; the unscripted question is answered
    // Cancel, and the window goes with its lines.
    const auto closeStart = Clock::now();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double closeMs = secondsSince(closeStart) * 1000.0;
    std::printf("close_ms: %.1f\n", closeMs);
    form1->close();
    return 0;
}
