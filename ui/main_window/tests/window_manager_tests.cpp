// The two windows under a real X11 window manager (openbox under Xvfb, see
// scripts/with-window-manager), which frames a window only once it is mapped
// and tells its frame in its own time.  Run at several scales (QT_SCALE_FACTOR,
// Xft.dpi); every place and size is read back from the X server itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/tests/main_window_over_files.h"
#include "ui/main_window/tests/x11_on_screen.h"
#include "ui/prompts/qt_prompts.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/tests_support/drag_source.h"

namespace numvora::ui {
namespace {

xcb_connection_t* x11() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t idOf(const QWidget& window) { return static_cast<xcb_window_t>(window.winId()); }

OnScreen onScreen(const QWidget& window) { return numvora::ui::onScreen(x11(), idOf(window)); }

QString xprop(const QWidget& window, const QString& property) {
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(idOf(window)), property});
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString rootProperty(const QString& property) {
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window ids that a root property lists (_NET_CLIENT_LIST_STACKING, ...).
QList<xcb_window_t> listedWindows(const QString& property) {
    QList<xcb_window_t> ids;
    const QString text = rootProperty(property);
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0) return ids;
    for (const QString& part : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ids << static_cast<xcb_window_t>(part.trimmed().toUInt(nullptr, 16));
    }
    return ids;
}

// Exact at 100 %; where the toolkit's pixel is more than one of the
// screen's, a place rounded to the toolkit's pixels may be one screen pixel off.
int tolerance(const QWidget& window) { return static_cast<int>(std::ceil(window.devicePixelRatioF())) - 1; }

class UnderAWindowManager : public MainWindowOverFiles {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run under X11 with a window manager";
    }

    void openMainWindow() {
        form = std::make_unique<Form1>(services);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(*form).outer != onScreen(*form).client; }, 5000))
            << "no window manager frames windows";
    }

    // A drop as the toolkit delivers it, without the pointer.
    void drop(const QString& file) {
        dropFile(file);
        ASSERT_TRUE(prompts.records().empty()) << prompts.records().front().text.toStdString();
    }

    Form2& shownList() {
        Form2* list = form->existingForm2();
        EXPECT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        return *list;
    }

    // Where the batch puts the list: its outer left edge on the main
    // window's, its outer width within a pixel of the list's width plus 100
    // twips (or of the list's and the frame's, where the frame takes more),
    // the whole list inside the client area and centred there; both wholly
    // on the screen.
    struct Placement {
        bool leftEdge, outerWidth, centred, clientAsToolkitHasIt, onScreen;
        bool all() const { return leftEdge && outerWidth && centred && clientAsToolkitHasIt && onScreen; }
    };
    Placement placementOf(const Form2& list) const {
        const OnScreen main = onScreen(*form);
        const OnScreen shown = onScreen(list);
        const qreal ratio = list.devicePixelRatioF();
        const int slack = tolerance(list);
        const Twips twips = Twips::of(*form);
        const double outerWidth = dueOuterWidth(list.List1->width(), twips.perPixel(), ratio, shown);
        const int leftGap = list.List1->x();
        const int rightGap = list.width() - list.List1->x() - list.List1->width();
        const QRect area = list.screen()->availableGeometry();
        const QRect areaPixels(area.topLeft() * ratio, area.size() * ratio);
        // The main window's left edge, unless the list would then run off the screen.
        const int dueLeft = std::clamp(main.outer.x(), areaPixels.left(),
                                       areaPixels.left() + areaPixels.width() - shown.outer.width());
        return {std::abs(shown.outer.x() - dueLeft) <= slack,
                std::abs(shown.outer.width() - outerWidth) <= 1.0,
                leftGap >= 0 && rightGap >= 0 && std::abs(leftGap - rightGap) <= 1,
                std::abs(shown.client.width() - static_cast<int>(std::lround(list.width() * ratio))) <= 1,
                areaPixels.contains(shown.outer) && areaPixels.contains(main.outer)};
    }

    void expectPlaced(const Form2& list) {
        const Placement seen = placementOf(list);
        const OnScreen main = onScreen(*form);
        const OnScreen shown = onScreen(list);
        EXPECT_TRUE(seen.leftEdge) << shown.outer.x() << " beside the main window's " << main.outer.x();
        EXPECT_TRUE(seen.outerWidth) << "outer width " << shown.outer.width() << " for a list of "
                                     << list.List1->width() << " in a frame of "
                                     << shown.outer.width() - shown.client.width();
        EXPECT_TRUE(seen.centred) << "gaps " << list.List1->x() << " and "
                                  << list.width() - list.List1->x() - list.List1->width();
        EXPECT_TRUE(seen.clientAsToolkitHasIt) << shown.client.width() << " against " << list.width();
        EXPECT_TRUE(seen.onScreen) << "main " << main.outer.x() << "," << main.outer.y() << " "
                                   << main.outer.width() << "x" << main.outer.height() << ", list "
                                   << shown.outer.x() << "," << shown.outer.y() << " " << shown.outer.width()
                                   << "x" << shown.outer.height();
    }
};

const std::string kLongAnswer = "09013012345\r\n";  // J-PHONE 東日本（デジタルツーカー北海道）
const std::string kShortAnswer = "02012345678\r\n";  // 該当ナシ
const QString kTitle = toQString(classify::kMessageTitle);

// However openbox orders mapping, reparenting and its frame extents, the
// first drop ends with the list placed and sized as the batch set it; the
// same after a later, narrower drop.
TEST_F(UnderAWindowManager, TheFirstDropPlacesAndSizesTheListEveryTime) {
    const QString wide = numberFile("wide.txt", kShortAnswer + kLongAnswer);
    const QString narrow = numberFile("narrow.txt", kShortAnswer);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        openMainWindow();
        drop(wide);
        Form2& list = shownList();
        // The window manager may take a few rounds to settle the frame; then
        // it must be right.
        (void)QTest::qWaitFor([&] { return placementOf(list).all(); }, 3000);
        expectPlaced(list);
        const int wideList = list.List1->width();
        // Its top edge stays where it was designed, over the main window,
        // where the window fits there.
        const int designedTop = Twips::of(list).toPixels(5985.0F);
        const OnScreen shown = onScreen(list);
        const qreal ratio = list.devicePixelRatioF();
        const QRect area = list.screen()->availableGeometry();
        if ((designedTop + list.height()) * ratio + shown.outer.bottom() - shown.client.bottom() <=
            (area.bottom() + 1) * ratio) {
            EXPECT_EQ(list.geometry().y(), designedTop);
        } else {
            // Moved up the least distance: its bottom on the screen's.
            EXPECT_LE(std::abs(shown.outer.bottom() + 1 -
                               static_cast<int>(std::lround((area.bottom() + 1) * ratio))),
                      tolerance(list))
                << shown.outer.bottom();
        }

        drop(narrow);
        (void)QTest::qWaitFor([&] { return placementOf(list).all(); }, 3000);
        EXPECT_LT(list.List1->width(), wideList);
        expectPlaced(list);

        // A list window closed and brought into being again by the next drop.
        list.close();
        prompts.clearRecords();
        drop(wide);
        Form2& again = shownList();
        (void)QTest::qWaitFor([&] { return placementOf(again).all(); }, 3000);
        expectPlaced(again);
        if (HasFailure()) return;
        form.reset();
    }
}

// A list window moved after it was shown (as the user does, through the
// window manager) keeps its new top edge on the next drop, which puts its
// left edge on the main window's again.
TEST_F(UnderAWindowManager, AMovedListKeepsItsTopEdgeOnTheNextDrop) {
    openMainWindow();
    const QString file = numberFile("one.txt", kShortAnswer);
    drop(file);
    Form2& list = shownList();
    (void)QTest::qWaitFor([&] { return placementOf(list).all(); }, 3000);
    const OnScreen before = onScreen(list);
    const QPoint movedTo = before.outer.topLeft() + QPoint(40, -60);
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowmove"), QString::number(idOf(list)),
                       QString::number(movedTo.x()), QString::number(movedTo.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(list).client.y() != before.client.y(); }, 3000))
        << "the window manager moved the list window";
    const int movedTop = onScreen(list).client.y();
    // The toolkit has the move before the next drop comes.
    (void)QTest::qWaitFor(
        [&] { return std::abs(list.geometry().y() * list.devicePixelRatioF() - movedTop) <= 1; }, 3000);

    drop(file);
    (void)QTest::qWaitFor([&] { return placementOf(list).all(); }, 3000);
    expectPlaced(list);
    EXPECT_LE(std::abs(onScreen(list).client.y() - movedTop), tolerance(list))
        << "at " << onScreen(list).client.y() << " where it was moved to " << movedTop;
}

// The modal dialog that opens while open() runs, as the X server has it once
// it is wholly on the screen or, failing that, after two seconds, and the
// width of its title in its own font, plain and bold; the dialog is then
// closed.
struct DialogSeen {
    OnScreen shown;
    int plainTitle = 0, boldTitle = 0;
};

DialogSeen dialogSeen(const std::function<void()>& open) {
    DialogSeen seen;
    QElapsedTimer framed;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible()) return;
        const OnScreen shown = onScreen(*dialog);
        if (shown.outer == shown.client) return;
        if (!framed.isValid()) framed.start();
        seen.shown = shown;
        QFont bold = dialog->font();
        bold.setBold(true);
        seen.plainTitle = QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle());
        seen.boldTitle = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle());
        const QRect area = dialog->screen()->availableGeometry();
        const qreal ratio = dialog->devicePixelRatioF();
        const QRect areaPixels(area.topLeft() * ratio, area.size() * ratio);
        // Some time for the window manager's last word on the place.
        if ((areaPixels.contains(shown.outer) && framed.elapsed() > 300) || framed.elapsed() > 2000) {
            watch.stop();
            qobject_cast<QDialog*>(dialog)->reject();
        }
    });
    watch.start(50);
    open();
    return seen;
}

std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Over a list window at the screen's top, a message box and the save dialog
// (which the toolkit centres over it) lie wholly on the screen, title bars
// included.
TEST_F(UnderAWindowManager, DialogsOverAWindowAtTheTopAreWhollyOnTheScreen) {
    openMainWindow();
    drop(numberFile("one.txt", kShortAnswer));
    Form2& list = shownList();
    (void)QTest::qWaitFor([&] { return placementOf(list).all(); }, 3000);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(idOf(list)),
                                                  QStringLiteral("x"), QStringLiteral("0")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return onScreen(list).outer.y() <= 30; }, 3000))
        << "the list window at the top, not at " << onScreen(list).outer.y();
    const QRect area = list.screen()->availableGeometry();
    const qreal ratio = list.devicePixelRatioF();
    const QRect areaPixels(area.topLeft() * ratio, area.size() * ratio);
    QtPrompts shown;

    const OnScreen box =
        dialogSeen([&] { shown.warning(&list, QStringLiteral("数字を入力してください。"), kTitle); }).shown;
    EXPECT_TRUE(areaPixels.contains(box.outer)) << "message box at " << describe(box.outer);
    const OnScreen save =
        dialogSeen([&] { (void)shown.chooseSaveFile(&list, dir.path(), QStringLiteral("carriL")); }).shown;
    EXPECT_TRUE(areaPixels.contains(save.outer)) << "save dialog at " << describe(save.outer);
}

// The narrowest message boxes are wide enough for the whole title in their
// title bars: the title in bold beside the icon and three buttons, each as
// wide as the bar (as the window manager frames the box) is high, with a
// bar's height of room around the text; and no narrower than the title in the
// box's font beside four of the style's title bars.
TEST_F(UnderAWindowManager, MessageBoxesHoldTheirWholeTitle) {
    openMainWindow();
    QtPrompts shown;
    const QStringList texts{QStringLiteral("数字を入力してください。"),
                            QStringLiteral("11桁で入力してください。")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const DialogSeen seen = dialogSeen([&] { shown.warning(form.get(), text, kTitle); });
        const qreal ratio = form->devicePixelRatioF();
        const int bar = static_cast<int>(std::lround((seen.shown.client.y() - seen.shown.outer.y()) / ratio));
        const int width = static_cast<int>(std::lround(seen.shown.client.width() / ratio));
        ASSERT_GT(bar, 0) << "the window manager frames the box";
        EXPECT_GE(width, seen.boldTitle + 5 * bar)
            << "a box " << width << " wide for a title " << seen.boldTitle << " wide under a bar " << bar
            << " high";
        const int styleBar = form->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        EXPECT_GE(width, seen.plainTitle + 4 * styleBar);
    }
}

// The designed places are kept where the windows fit on the screen, and
// otherwise moved the least distance onto it (at 200 % on a 1280×1024
// screen the main window would open at the bottom right, its button off it).
TEST_F(UnderAWindowManager, BothWindowsAreWhollyOnTheScreen) {
    openMainWindow();
    const Twips twips = Twips::of(*form);
    const QRect designed(twips.toPixels(8250), twips.toPixels(7275), form->width(), form->height());
    const QRect available = form->screen()->availableGeometry();
    (void)QTest::qWaitFor([&] { return available.contains(form->frameGeometry()); }, 3000);
    // In the toolkit's pixels: the outer rectangle as the X server has it,
    // and where it was due.
    const qreal ratio = form->devicePixelRatioF();
    const OnScreen shown = onScreen(*form);
    const QRect outer(QPointF(QPointF(shown.outer.topLeft()) / ratio).toPoint(),
                      QSizeF(QSizeF(shown.outer.size()) / ratio).toSize());
    const QPoint frameTopLeft = form->geometry().topLeft() - outer.topLeft();
    const QRect designedOuter(designed.topLeft() - frameTopLeft, outer.size());
    const QRect due(
        std::clamp(designedOuter.x(), available.left(), available.right() + 1 - designedOuter.width()),
        std::clamp(designedOuter.y(), available.top(), available.bottom() + 1 - designedOuter.height()),
        designedOuter.width(), designedOuter.height());
    EXPECT_LE((outer.topLeft() - due.topLeft()).manhattanLength(), 1)
        << "at " << outer.x() << "," << outer.y() << " where " << due.x() << "," << due.y()
        << " was due on a screen of " << available.width() << "x" << available.height();
    if (available.contains(designedOuter)) {
        EXPECT_EQ(form->geometry().topLeft(), designed.topLeft()) << "fits, so stays where designed";
    }

    drop(numberFile("wide.txt", kLongAnswer));
    Form2& list = shownList();
    (void)QTest::qWaitFor([&] { return placementOf(list).all(); }, 3000);
    expectPlaced(list);
}

// The list window has no taskbar or pager entry of its own, and is owned by
// no window (the main window does not keep it above itself); the main
// window has its entry.
TEST_F(UnderAWindowManager, OnlyTheMainWindowHasATaskbarEntry) {
    openMainWindow();
    drop(numberFile("one.txt", kShortAnswer));
    Form2& list = shownList();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listedWindows(QStringLiteral("_NET_CLIENT_LIST")).contains(idOf(list)); }, 3000))
        << "the window manager manages the list window";
    const QString state = xprop(list, QStringLiteral("_NET_WM_STATE"));
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"))) << state.toStdString();
    EXPECT_TRUE(xprop(list, QStringLiteral("WM_TRANSIENT_FOR")).contains(QStringLiteral("not found")));
    EXPECT_FALSE(xprop(*form, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("SKIP_TASKBAR")));
}

// A real drag with the pointer onto cmdE while the list window is
// minimised brings it back: restored, raised above the main window, active.
TEST_F(UnderAWindowManager, ADropBringsAMinimisedListBack) {
    openMainWindow();
    const QString file = numberFile("one.txt", kLongAnswer);
    drop(file);
    Form2& list = shownList();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return xprop(list, QStringLiteral("WM_STATE")).contains(QStringLiteral("Normal")); }, 3000));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowminimize"), QString::number(idOf(list))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.isMinimized(); }, 3000));
    ASSERT_TRUE(xprop(list, QStringLiteral("WM_STATE")).contains(QStringLiteral("Iconic")));

    DragSource source({QUrl::fromLocalFile(file)});
    source.move(0, 0);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    const std::size_t before = list.lines().size();
    const QPoint target = form->cmdE->rect().center();
    QProcess pointer;
    pointer.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("xdotool mousemove %1 sleep 0.1 mousedown 1 sleep 0.2 "
                        "mousemove %2 sleep 0.2 mousemove %3 sleep 0.3 mouseup 1")
             .arg(screenPoint(source, source.rect().center()),
                  screenPoint(*form->cmdE, target - QPoint(3, 3)), screenPoint(*form->cmdE, target))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.lines().size() > before; }, 5000))
        << "the drag was dropped";
    pointer.waitForFinished(5000);

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return xprop(list, QStringLiteral("WM_STATE")).contains(QStringLiteral("Normal")); }, 3000))
        << xprop(list, QStringLiteral("WM_STATE")).toStdString();
    EXPECT_FALSE(list.isMinimized());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<xcb_window_t> stacking = listedWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
            return stacking.indexOf(idOf(list)) > stacking.indexOf(idOf(*form));
        },
        3000))
        << "in front of the main window";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return listedWindows(QStringLiteral("_NET_ACTIVE_WINDOW")).value(0) == idOf(list); }, 3000))
        << "active";
}

}  // namespace
}  // namespace numvora::ui
