// The first drop of a fresh start under a real X11 window manager (see
// scripts/with-window-manager).  Each round starts the program's windows in
// a new process (fresh_start_program.cpp), whose first request for the list
// window's frame races the list window's first showing, drags a file onto
// the check button with the pointer as soon as the main window is framed,
// and reads the list window's place back from the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <xcb/xcb.h>

#include "ui/geometry/twips.h"
#include "ui/main_window/tests/x11_on_screen.h"
#include "ui/tests_support/drag_source.h"

namespace numvora::ui {
namespace {

xcb_connection_t* x11() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The program's windows in a process of their own, and the last state it
// printed.  Ended with the round.
class FreshProgram {
public:
    explicit FreshProgram(const QString& program) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(program, {});
    }
    ~FreshProgram() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    FreshProgram(const FreshProgram&) = delete;
    FreshProgram& operator=(const FreshProgram&) = delete;

    // A value of the last state printed; 0 before any.
    long value(const std::string& key) {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            for (const QString& field : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QStringList pair = field.split(QLatin1Char('='));
                if (pair.size() == 2) state_[pair[0].toStdString()] = pair[1];
            }
        }
        const auto found = state_.find(key);
        return found != state_.end() ? found->second.section(QLatin1Char(','), 0, 0).toLong() : 0;
    }
    QString target() {
        (void)value("target");
        return state_["target"].replace(QLatin1Char(','), QLatin1Char(' '));
    }
    std::string errors() { return QString::fromLocal8Bit(process_.readAllStandardError()).toStdString(); }

private:
    QProcess process_;
    std::map<std::string, QString> state_;
};

// What the round reads: both windows from the X server, the list's place in
// its window from the program.
struct Seen {
    OnScreen main, list;
    long listLeft = 0, listWidth = 0, clientWidth = 0;
};

Seen seenIn(FreshProgram& program) {
    Seen seen;
    seen.listLeft = program.value("list_left");
    seen.listWidth = program.value("list_width");
    seen.clientWidth = program.value("client_width");
    seen.main = onScreen(x11(), static_cast<xcb_window_t>(program.value("main")));
    seen.list = onScreen(x11(), static_cast<xcb_window_t>(program.value("list")));
    return seen;
}

// The screen's available area in its own pixels.
QRect availablePixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    const QRect area = screen->availableGeometry();
    return {area.topLeft() * ratio, area.size() * ratio};
}

// Where the batch puts the list window: its outer left edge on the main
// window's (unless it would then run off the screen), its top edge where it
// was designed (unless that runs off the screen's bottom), its outer width
// within a pixel of the list's width plus 100 twips (or of the list's and the
// frame's, where the frame takes more), the whole list inside the client area
// and centred there, the window wholly on the screen.
struct Placement {
    bool leftEdge, topEdge, outerWidth, centred, onScreen;
    bool all() const { return leftEdge && topEdge && outerWidth && centred && onScreen; }
};

Placement placementOf(const Seen& seen) {
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // Where the toolkit's pixel is more than one of the screen's, a place
    // rounded to the toolkit's pixels may be one screen pixel off.
    const int slack = static_cast<int>(std::ceil(ratio)) - 1;
    const Twips twips(static_cast<float>(QGuiApplication::primaryScreen()->logicalDotsPerInchX()));
    const QRect area = availablePixels();
    const int dueLeft =
        std::clamp(seen.main.outer.x(), area.left(), area.right() + 1 - seen.list.outer.width());
    const int designedTop = static_cast<int>(std::lround(twips.toPixels(5985.0F) * ratio));
    const int below = seen.list.outer.bottom() - seen.list.client.bottom();
    const bool topFits = designedTop + seen.list.client.height() + below <= area.bottom() + 1;
    const int topOff =
        topFits ? seen.list.client.y() - designedTop : seen.list.outer.bottom() - area.bottom();
    const double dueWidth =
        dueOuterWidth(static_cast<int>(seen.listWidth), twips.perPixel(), ratio, seen.list);
    const long rightGap = seen.clientWidth - seen.listLeft - seen.listWidth;
    return {std::abs(seen.list.outer.x() - dueLeft) <= slack, std::abs(topOff) <= slack,
            std::abs(seen.list.outer.width() - dueWidth) <= 1.0,
            seen.listLeft >= 0 && rightGap >= 0 && std::abs(seen.listLeft - rightGap) <= 1,
            area.contains(seen.list.outer) && area.contains(seen.main.outer)};
}

std::string describe(const Seen& seen) {
    const auto rect = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    return "main outer " + rect(seen.main.outer) + ", list outer " + rect(seen.list.outer) + " client " +
           rect(seen.list.client) + ", List1 at " + std::to_string(seen.listLeft) + " " +
           std::to_string(seen.listWidth) + " wide in " + std::to_string(seen.clientWidth);
}

// Twenty fresh starts, each with one drop: the list window ends at its place
// every time, however the window manager orders its answer to the request for
// the frame, the framing and the first showing.
TEST(AFreshStart, TheFirstDropPlacesTheListEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run under X11 with a window manager";
    const QString program = qEnvironmentVariable("NUMVORA_FRESH_START_PROGRAM");
    ASSERT_FALSE(program.isEmpty()) << "NUMVORA_FRESH_START_PROGRAM names the program";
    const QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdU16String()) / "wide.txt";
    // 該当ナシ and J-PHONE 東日本（デジタルツーカー北海道）
    std::ofstream(file, std::ios::binary) << "02012345678\r\n09013012345\r\n";

    DragSource source({QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()))});
    source.move(0, 0);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    const auto sourceId = static_cast<xcb_window_t>(source.winId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const OnScreen shown = onScreen(x11(), sourceId);
            return shown.outer != shown.client;
        },
        10000))
        << "no window manager frames windows";
    const QString from = screenPoint(source, source.rect().center());

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        FreshProgram fresh(program);
        // The main window framed, wholly on the screen, and the button's place
        // known as the program has it there.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const OnScreen main = onScreen(x11(), static_cast<xcb_window_t>(fresh.value("main")));
                return !main.outer.isEmpty() && main.outer != main.client &&
                       availablePixels().contains(main.outer);
            },
            10000))
            << "the main window shows: " << fresh.errors();
        QTest::qWait(50);
        QProcess pointer;
        pointer.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("xdotool mousemove %1 mousedown 1 sleep 0.05 "
                                                            "mousemove %2 sleep 0.05 mousemove_relative 1 1 "
                                                            "sleep 0.1 mouseup 1")
                                                 .arg(from, fresh.target())});
        ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.value("shown") == 1; }, 10000))
            << "the drag was dropped: " << fresh.errors();
        pointer.waitForFinished(5000);
        (void)QTest::qWaitFor([&] { return placementOf(seenIn(fresh)).all(); }, 3000);

        const Seen seen = seenIn(fresh);
        const Placement placed = placementOf(seen);
        EXPECT_TRUE(placed.leftEdge) << describe(seen);
        EXPECT_TRUE(placed.topEdge) << describe(seen);
        EXPECT_TRUE(placed.outerWidth) << describe(seen);
        EXPECT_TRUE(placed.centred) << describe(seen);
        EXPECT_TRUE(placed.onScreen) << describe(seen) << " on " << availablePixels().width() << "x"
                                     << availablePixels().height();
        EXPECT_EQ(fresh.value("prompts"), 0) << "a drop of numbers shows no message";
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace numvora::ui
