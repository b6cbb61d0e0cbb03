// The program's windows as a Wayland compositor (weston, headless) shows
// them: run by scripts/with-weston on the wayland platform, with the
// program's own title bar chosen and found as the program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/tests/main_window_over_files.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/form2.h"
#include "ui/title_bar/own_title_bar.h"
#include "ui/title_bar/title_bar_layout.h"
#include "ui/title_bar/title_bar_property.h"

#ifdef NUMVORA_TITLE_BAR_PLUGIN
#include <QtWaylandClient/private/qwaylandabstractdecoration_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#endif

namespace numvora::ui {
namespace {

class UnderWeston : public MainWindowOverFiles {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
            << "run under scripts/with-weston";
    }

    // The main window, and the list window that a drop of a file of numbers shows.
    Form2& bothWindows() {
        form = std::make_unique<Form1>(services);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return drop("09013012345\r\n02012345678\r\n");
    }

    // A drop of a file of these lines onto the main window's button.
    Form2& drop(const std::string& lines) {
        dropFile(numberFile("numbers.txt", lines));
        Form2* list = form->existingForm2();
        EXPECT_NE(list, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(list));
        return *list;
    }
};

// The title bar's maximise asks the compositor for the whole screen; the
// windows keep their one size, where a window of no fixed size (shown here
// first, that the compositor is seen to answer) takes the screen.
TEST_F(UnderWeston, AMaximiseLeavesBothWindowsAtTheirSize) {
    QWidget sizable;
    sizable.resize(200, 100);
    sizable.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sizable));
    sizable.windowHandle()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizable.width() > 400; }, 5000))
        << "weston did not maximise a window of no fixed size: " << sizable.width();
    sizable.close();

    Form2& list = bothWindows();
    for (QWidget* window : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(&list)}) {
        const QSize before = window->size();
        window->windowHandle()->setWindowStates(Qt::WindowMaximized);
        // As long as the window of no fixed size took to grow, and more.
        QTest::qWait(1500);
        const QSize after = window->windowHandle()->size();
        EXPECT_TRUE(window->size() == before && after == before)
            << window->metaObject()->className() << " " << before.width() << "x" << before.height()
            << " became " << after.width() << "x" << after.height();
    }
}

// Weston leaves the title bars to the windows: they are the program's own,
// and show only the buttons each window offers, where a window of default
// flags and no fixed size has all three.
TEST_F(UnderWeston, TheTitleBarsOfferWhatTheWindowsOffer) {
    const QByteArray missing = qgetenv("NUMVORA_TITLE_BAR_MISSING");
    ASSERT_TRUE(missing.isEmpty()) << "the build has no title bar plugin: " << missing.constData();
    const auto buttonsOf = [](const QWidget& window) {
        QStringList buttons;
        // The bar is painted with the window's first frame, a little after it is exposed.
        const bool told = QTest::qWaitFor(
            [&] {
                buttons = window.windowHandle()->property(kTitleBarButtonsProperty).toStringList();
                return !buttons.isEmpty();
            },
            5000);
        return told ? buttons.join(u' ').toStdString() : std::string("(no bar of the program's)");
    };
    QWidget sizable;
    sizable.resize(200, 100);
    sizable.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sizable));
    EXPECT_EQ(buttonsOf(sizable), "close maximise minimise")
        << "the title bar in use is not the program's own (QT_WAYLAND_DECORATION="
        << qgetenv("QT_WAYLAND_DECORATION").constData() << ")";
    sizable.close();

    const Form2& list = bothWindows();
    EXPECT_EQ(buttonsOf(*form), "close minimise");
    EXPECT_EQ(buttonsOf(list), "close");
}

#ifdef NUMVORA_TITLE_BAR_PLUGIN
// A left click on a window's title bar at the place of a button, counted from
// the right (0 the rightmost), handed to the bar as the platform hands it a
// click of the compositor's pointer: down, then up.
void clickTitleBar(QWidget& window, std::size_t place) {
    auto* platform = static_cast<QtWaylandClient::QWaylandWindow*>(window.windowHandle()->handle());
    QtWaylandClient::QWaylandAbstractDecoration* bar = platform->decoration();
    ASSERT_NE(bar, nullptr) << window.metaObject()->className() << " has no title bar";
    const TitleBarLayout places = layOutTitleBar({}, platform->windowContentGeometry().right() + 1);
    const QPointF centre(places.buttons.at(place).left + kTitleBarButtonWidth / 2.0,
                         bar->margins().top() / 2.0);
    bar->handleMouse(nullptr, centre, centre, Qt::LeftButton, Qt::NoModifier);
    bar->handleMouse(nullptr, centre, centre, Qt::NoButton, Qt::NoModifier);
}

// The buttons act: the list window's only one closes it, through its own
// close (which offers the save), and the main window's second from the right,
// where the stock bar has maximise, minimises it.
TEST_F(UnderWeston, TheTitleBarButtonsAct) {
    const QPointer<Form2> list = &bothWindows();
    prompts.thenAnswer(false);
    clickTitleBar(*list, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.isNull() || !list->isVisible(); }, 5000))
        << "the list window's close did not close it";
    // The one question, whether to save the list, was asked.
    EXPECT_EQ(prompts.records().size(), 1U);

    clickTitleBar(*form, 1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form->windowHandle()->windowStates() == Qt::WindowMinimized; }, 5000))
        << "the main window's states are " << int(form->windowHandle()->windowStates());
}
#endif

// A list window that the compositor minimised (here asked of it as a title
// bar's minimise or the compositor's own would) comes back on the next drop,
// although the program can neither see the minimise nor ask weston to undo
// it: weston stops drawing the window, and the drop shows it anew.
TEST_F(UnderWeston, AMinimisedListWindowComesBackOnTheNextDrop) {
    Form2& list = bothWindows();
    list.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list.windowHandle()->isExposed(); }, 5000))
        << "weston still draws the minimised list window";
    Form2& again = drop("09013012345\r\n");
    EXPECT_EQ(&again, &list);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.windowHandle()->isExposed(); }, 5000))
        << "the list window stayed minimised";
}

}  // namespace
}  // namespace numvora::ui

int main(int argc, char** argv) {
    numvora::ui::chooseOwnTitleBar();
    QApplication app(argc, argv);
    numvora::ui::findOwnTitleBarIn(QStringLiteral(NUMVORA_BUILD_PLUGIN_FOLDER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
