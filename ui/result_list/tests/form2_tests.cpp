// The result list window on the offscreen platform.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/form2.h"
#include "ui/tests_support/fake_file_system.h"
#include "ui/tests_support/result_rows.h"

namespace numvora::ui {
namespace {

// The entry in its saved form, with CR LF between the two lines of the answer; kTwoLinesRow is the
// input that must produce it.
const std::u16string kTwoLines = u"02046312345 → 東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)";
const ResultRow kTwoLinesRow{u"02046312345", classify::answerOf(classify::Code::BTKY)};

// Member order matters: services holds references to prompts and files, and form is built from
// services, so the fakes are constructed first and, in reverse order, destroyed last. The window
// is hidden and its list empty at the start of a test.
class Form2Test : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    FakeFileSystem files;
    SaveServices services{prompts, files, {QStringLiteral("/program"), QStringLiteral("/documents")}};
    std::unique_ptr<Form2> form = std::make_unique<Form2>(services);
    Twips twips = Twips::of(*form);

    // Reads the rows through the model's display role, as the view does, so it sees the text drawn
    // and not the stored entry.
    QStringList shownLines() const {
        QStringList out;
        const QAbstractItemModel* model = form->List1->model();
        for (int row = 0; row < model->rowCount(); ++row) out << model->index(row, 0).data().toString();
        return out;
    }
};

TEST_F(Form2Test, ComesIntoBeingHiddenWithTheDesignedWindowAndList) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->List1->model()->rowCount(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("nvr 2.0.2"));
    // size() leaves out the frame, so these are client measures. The list ends at 120 + 3045 =
    // 3165 twips of 3300 across and 120 + 2940 = 3060 of 3195 down, leaving 135 on the right and
    // at the bottom.
    EXPECT_EQ(form->size(), QSize(twips.toPixels(3300), twips.toPixels(3195)));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed border";
    EXPECT_EQ(form->List1->geometry(),
              QRect(twips.toPixels(120), twips.toPixels(120), twips.toPixels(3045), twips.toPixels(2940)));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_EQ(form->windowType(), Qt::Window) << "a normal caption, not a tool window's";
    ASSERT_NE(form->windowHandle(), nullptr);
    const QWindow* owner = form->windowHandle()->transientParent();
    ASSERT_NE(owner, nullptr) << "owned, so no taskbar entry of its own";
    EXPECT_FALSE(owner->isVisible()) << "owned by a window never shown, not by the main window";
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->List1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(form->List1->uniformItemSizes());
#ifdef Q_OS_WIN
    // What Windows itself makes of it once shown (the owner is given then): an
    // owner, a normal caption with the close button alone.
    form->show();
    const auto handle = reinterpret_cast<HWND>(form->winId());
    EXPECT_EQ(GetWindow(handle, GW_OWNER), reinterpret_cast<HWND>(owner->winId()));
    const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
#endif
}

TEST_F(Form2Test, LinesStayInTheOrderAddedOneEntryEach) {
    appendRows(*form, {{u"b"}, {u"a"}, kTwoLinesRow, {u""}});
    ASSERT_EQ(form->lines().size(), 4U);
    EXPECT_EQ(form->lines().entry(0), u"b → エラー");
    EXPECT_EQ(form->lines().entry(2), kTwoLines) << "kept with its CR LF for saving";
    EXPECT_EQ(shownLines(),
              (QStringList{QStringLiteral("b → エラー"), QStringLiteral("a → エラー"),
                           QStringLiteral("02046312345 → 東京ウェブリンク (東京、神奈川、千葉、埼玉)"),
                           QStringLiteral(" → エラー")}));
}

// A two-line answer neither makes its own row taller nor every other row
// (the view measures uniform rows on one of them), wherever it stands.
TEST_F(Form2Test, EveryRowIsOneTextLineHighWithOrWithoutATwoLineAnswer) {
    const std::vector<std::vector<ResultRow>> orders = {
        {{u"a"}, kTwoLinesRow, {u"c"}},
        {{u"a"}, {u"c"}, kTwoLinesRow},
        {kTwoLinesRow},
    };
    for (const auto& order : orders) {
        auto list = std::make_unique<Form2>(services);
        list->show();
        // A list without a two-line answer gives the reference height first; the rows that follow
        // are held to it.
        appendRows(*list, {{u"x"}});
        QCoreApplication::processEvents();
        const QFontMetrics metrics(list->List1->font());
        const int oneLineRow = list->List1->visualRect(list->List1->model()->index(0, 0)).height();
        EXPECT_GE(oneLineRow, metrics.height());
        // Two text lines would take one font height plus one line spacing, for instance 16 + 18 =
        // 34 pixels, so a row below that has no room for a second line.
        EXPECT_LT(oneLineRow, metrics.height() + metrics.lineSpacing());

        appendRows(*list, order);
        QCoreApplication::processEvents();
        const QAbstractItemModel* model = list->List1->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            EXPECT_EQ(list->List1->visualRect(model->index(row, 0)).height(), oneLineRow) << row;
            EXPECT_FALSE(model->index(row, 0).data().toString().contains(QLatin1Char('\n'))) << row;
        }
    }
}

// A row cut at the list's right edge shows its whole result line as a
// tooltip, the two-line answer on two lines; a row shown whole shows none.
TEST_F(Form2Test, ARowCutAtTheRightEdgeHasTheWholeLineAsItsTooltip) {
    appendRows(*form, {{u"abc"}, {u"09013012345", classify::answerOf(classify::Code::JDHKD)}, kTwoLinesRow});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const auto toolTipAt = [&](int row) {
        // The previous tip may stay up for a moment after hideText(); without the wait its text
        // could be taken for this row's.
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        QWidget* viewport = form->List1->viewport();
        const QPoint at = form->List1->visualRect(form->List1->model()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        // The view handles tooltip events arriving at its viewport, and sendEvent() returns after
        // the handling, so the tip can be read at once.
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_TRUE(toolTipAt(0).isEmpty());
    EXPECT_EQ(toolTipAt(1), QStringLiteral("09013012345 → J-PHONE 東日本（デジタルツーカー北海道）"));
    EXPECT_EQ(toolTipAt(2), QStringLiteral("02046312345 → 東京ウェブリンク\n(東京、神奈川、千葉、埼玉)"));

    // Widened to the widest row, the list cuts nothing.
    form->setListWidth(twips.fromPixels(form->List1->sizeHintForColumn(0) + 40));
    form->setOuterWidth(form->listWidth() + 100.0F);
    EXPECT_TRUE(toolTipAt(1).isEmpty());
}

TEST_F(Form2Test, WidthsAndEdgesAreSetAndReadInTwips) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int top = form->pos().y();
    form->setListWidth(4500.0F);
    EXPECT_EQ(form->List1->width(), twips.toPixels(4500.0F));
    // Compared with the widget's whole pixels and not with 4500, since a width in twips need not
    // come back unchanged from a whole number of pixels.
    EXPECT_FLOAT_EQ(form->listWidth(), twips.fromPixels(form->List1->width()));
    form->setOuterWidth(form->listWidth() + 100.0F);
    EXPECT_EQ(form->frameGeometry().width(), twips.toPixels(form->listWidth() + 100.0F));
    EXPECT_FLOAT_EQ(form->clientWidth(), twips.fromPixels(form->width()));
    form->setListLeft((form->clientWidth() - form->listWidth()) / 2.0F);
    // The expression is the left margin minus the right one. With an odd remainder they cannot be
    // equal: a list of 300 in a client area of 307 sits at 3 or 4, giving -1 or 1.
    EXPECT_LE(std::abs(2 * form->List1->x() + form->List1->width() - form->width()), 1);
    form->setLeft(1500.0F);
    EXPECT_EQ(form->frameGeometry().x(), twips.toPixels(1500.0F));
    EXPECT_EQ(form->pos().y(), top) << "the top edge stays";
    EXPECT_EQ(form->List1->height(), twips.toPixels(2940)) << "heights never change";
}

TEST_F(Form2Test, ClosingRunsTheSaveFlowAndIsNeverRefused) {
    appendRows(*form, {{u"09012345678", classify::answerOf(classify::Code::TTKI)}});
    prompts.thenAnswer(true).thenChoose(QStringLiteral("/documents/list"));
    form->show();
    QSignalSpy discarded(form.get(), &Form2::discarded);
    // An accepted close deletes the window later, so the unique_ptr must give it up or it would be
    // deleted twice; the QPointer turns null when it goes.
    QPointer<Form2> window = form.release();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(discarded.count(), 1);
    // The save question and the dialog, nothing more: list.txt does not exist yet, so there is no
    // overwrite question, and no warning follows the write.
    ASSERT_EQ(prompts.records().size(), 2U);
    EXPECT_EQ(prompts.records()[1].folder, QStringLiteral("/documents"))
        << "the program folder is not writable";
    EXPECT_TRUE(files.written.contains("/documents/list.txt"));
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "discarded with its lines";

    // Cancel: closed all the same, nothing written.
    ScriptedPrompts refusing;
    refusing.thenAnswer(false);
    FakeFileSystem untouched;
    // The window keeps its own copy of the SaveServices but refers to the two local fakes, so it
    // has to be deleted before they go out of scope, which the last line sees to. The folders may
    // stay empty because a refused question returns before they are read.
    auto* second = new Form2({refusing, untouched, {}});
    appendRows(*second, {{u"x"}});
    EXPECT_TRUE(second->close());
    EXPECT_TRUE(untouched.written.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace numvora::ui
