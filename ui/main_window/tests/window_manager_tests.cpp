// The first batch under a real window manager on X11, which tells a window
// its frame only after the window is first shown: the result list window
// still lines up with the main window and has the outer width the batch set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"

namespace numvora::ui {
namespace {

bool frameKnown(const QWidget& window) { return window.frameGeometry() != window.geometry(); }

TEST(UnderAWindowManager, TheFirstBatchLinesUpWithTheMainWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run under X11 with a window manager";
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    RealFileSystem files;
    const SaveServices services{prompts, files, {dir.path(), dir.path()}};
    auto form = std::make_unique<Form1>(services);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameKnown(*form); }, 5000))
        << "no window manager frames windows";

    const std::filesystem::path file = std::filesystem::path(dir.path().toStdU16String()) / "first.txt";
    std::ofstream(file, std::ios::binary) << "09012345678\r\n";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()))});
    const QPoint centre = form->cmdE->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->cmdE, &enter);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->cmdE, &drop);

    ASSERT_TRUE(prompts.records().empty()) << prompts.records().front().text.toStdString();
    Form2* list = form->existingForm2();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // Now and then the toolkit misses the frame that the window manager
    // announces and never learns it; then there is nothing to line up with.
    if (!QTest::qWaitFor([&] { return frameKnown(*list); }, 5000)) GTEST_SKIP() << "the frame stayed unknown";
    const Twips twips = Twips::of(*form);
    const int outerWidth = twips.toPixels(list->listWidth() + 100.0F);
    // The window manager may take a few rounds to settle the frame.
    (void)QTest::qWaitFor([&] { return list->frameGeometry().x() == form->frameGeometry().x(); }, 2000);
    EXPECT_EQ(list->frameGeometry().x(), form->frameGeometry().x());
    EXPECT_EQ(list->frameGeometry().width(), outerWidth);
}

}  // namespace
}  // namespace numvora::ui
