// The main window on the offscreen platform: the single check through the
// real widgets, with scripted prompts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "classify/captions.h"
#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/tests_support/fake_file_system.h"
#include "ui/tests_support/result_rows.h"

namespace numvora::ui {
namespace {

QString q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The caption holds "\r\n" between its lines, while the label's own text has a plain "\n" there.
const QString kTwoLineCaption = QStringLiteral("東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)");

class Form1Test : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    FakeFileSystem files;
    SaveServices services{prompts, files, {QStringLiteral("/program"), QStringLiteral("/documents")}};
    std::unique_ptr<Form1> form;

    // Waits until the window is active, not merely visible, because the tests look at the focus
    // and send keys.
    void SetUp() override {
        files.writableFolders.insert("/program");
        form = std::make_unique<Form1>(services);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // click() runs the whole check before it returns, so the caption or the recorded message can
    // be read straight away.
    void typeAndCheck(const QString& text) {
        form->txtT->setText(text);
        form->cmdE->click();
    }
    QString caption() const { return q(form->caption()); }
};

TEST_F(Form1Test, SingleCheckShowsTheAnswerOrTheInputError) {
    struct Case {
        QString input;
        QString caption;  // empty when a message is expected
        QString message;
    };
    // Each faulty input breaks one rule. 090-1234-56 has eleven characters and fails only on its
    // hyphens, 0901234567 is one digit short, and the last two have the right length but a wrong
    // first or second digit.
    const Case cases[] = {
        {QStringLiteral("09012345678"), QStringLiteral("ツーカーセルラー 東海"), {}},
        {QStringLiteral("02012345678"), QStringLiteral("該当ナシ"), {}},
        {QStringLiteral("02046312345"), kTwoLineCaption, {}},
        {QString(), {}, QStringLiteral("数字を入力してください。")},
        {QStringLiteral("090-1234-56"), {}, QStringLiteral("数字を入力してください。")},
        {QStringLiteral("0901234567"), {}, QStringLiteral("11桁で入力してください。")},
        {QStringLiteral("19012345678"),
         {},
         QStringLiteral("090, 080, 070, 020で始まる番号を入力してください。")},
        {QStringLiteral("06012345678"),
         {},
         QStringLiteral("2桁目は 9, 8, 7, 2のいずれかを入力してください。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        prompts.clearRecords();
        typeAndCheck(c.input);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.records().empty());
            EXPECT_EQ(caption(), c.caption);
            EXPECT_EQ(form->lblC->text(),
                      QString(c.caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            EXPECT_EQ(form->txtT->text(), c.input);
            // After an answer the number stays, selected and with the focus, so that the next
            // typing replaces it. After a message the box is emptied instead.
            EXPECT_EQ(form->txtT->selectedText(), c.input);
            EXPECT_TRUE(form->txtT->hasFocus());
        } else {
            // An assertion that stops the test, since front() on an empty list is undefined.
            ASSERT_EQ(prompts.records().size(), 1U);
            const PromptRecord& box = prompts.records().front();
            EXPECT_EQ(box.kind, PromptKind::Warning);
            EXPECT_EQ(box.title, QStringLiteral("Numvora Ver 2.0.2"));
            EXPECT_EQ(box.text, c.message);
            EXPECT_TRUE(form->txtT->text().isEmpty());
            EXPECT_TRUE(caption().isEmpty());
            EXPECT_TRUE(form->lblC->text().isEmpty());
        }
    }
    EXPECT_EQ(prompts.unscripted(), 0U);
}

TEST_F(Form1Test, EveryChangeOfTheTextEmptiesTheLabelButCaretMovesDoNot) {
    // Sets ten digits and types the eleventh by key, so the number comes about as a user's would.
    // A failed assertion in here leaves only the lambda, not the test.
    const auto answer = [this] {
        form->txtT->setText(QStringLiteral("0901234567"));
        QTest::keyClick(form->txtT, Qt::Key_End);
        QTest::keyClick(form->txtT, Qt::Key_8);
        form->cmdE->click();
        ASSERT_EQ(caption(), QStringLiteral("ツーカーセルラー 東海"));
    };
    answer();
    QTest::keyClick(form->txtT, Qt::Key_Left);
    // Shift with Home selects the text without altering it.
    QTest::keyClick(form->txtT, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(caption(), QStringLiteral("ツーカーセルラー 東海")) << "moving and selecting change no text";

    QTest::keyClick(form->txtT, Qt::Key_End);
    QTest::keyClick(form->txtT, Qt::Key_Backspace);
    EXPECT_TRUE(caption().isEmpty()) << "deleting a character";
    EXPECT_TRUE(form->lblC->text().isEmpty());

    answer();
    QApplication::clipboard()->setText(QStringLiteral("9"));
    // With everything selected, the paste replaces the whole number by a single 9.
    form->txtT->selectAll();
    form->txtT->paste();
    EXPECT_TRUE(caption().isEmpty()) << "pasting";

    // ErrM's clearing of a box that held text is such a change too.
    answer();
    form->ErrM(u"11桁で入力してください。");
    EXPECT_TRUE(form->txtT->text().isEmpty());
    EXPECT_TRUE(caption().isEmpty());
}

TEST_F(Form1Test, TheBoxTakesElevenCharactersAndShowsThemWhole) {
    form->txtT->setFocus();
    // Twelve characters are typed. The last one, the 9, finds the box full and is dropped.
    QTest::keyClicks(form->txtT, QStringLiteral("090123456789"));
    EXPECT_EQ(form->txtT->text(), QStringLiteral("09012345678"));

    // The text area inside the frame, less the box's own 2-pixel margins.
    QStyleOptionFrame option;
    // The option is put together by hand because QLineEdit keeps its own function for filling it
    // protected.
    option.initFrom(form->txtT);
    option.lineWidth = form->txtT->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, form->txtT);
    const QRect contents =
        form->txtT->style()->subElementRect(QStyle::SE_LineEditContents, &option, form->txtT);
    const int room = contents.width() - 2 * 2;
    // Strictly less, so at least one pixel is left over beside the eleven digits.
    EXPECT_LT(QFontMetrics(form->txtT->font()).horizontalAdvance(form->txtT->text()), room);
}

TEST_F(Form1Test, EnterAnywhereInTheWindowPressesTheButton) {
    for (QWidget* target : {static_cast<QWidget*>(form->txtT), static_cast<QWidget*>(form->cmdE)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        // The main Enter key and the one on the number pad are different key codes in Qt, so each
        // is tried.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Setting a text that the box already holds is no change and would leave the earlier
            // answer standing. Emptying it first makes sure that the caption seen below comes from
            // the key press.
            form->txtT->clear();
            form->txtT->setText(QStringLiteral("09012345678"));
            ASSERT_TRUE(caption().isEmpty());
            target->setFocus();
            QTest::keyClick(target, key);
            EXPECT_EQ(caption(), QStringLiteral("ツーカーセルラー 東海"));
        }
    }
    // Enter on an empty box checks the empty text.
    form->txtT->clear();
    QTest::keyClick(form->txtT, Qt::Key_Return);
    ASSERT_EQ(prompts.records().size(), 1U);
    EXPECT_EQ(prompts.records().front().text, QStringLiteral("数字を入力してください。"));
}

TEST_F(Form1Test, TheLabelFitsItsCaptionAndIsCentredInTheWindow) {
    for (const QString& number :
         {QStringLiteral("09012345678"), QStringLiteral("02012345678"), QStringLiteral("02046312345")}) {
        SCOPED_TRACE(number.toStdString());
        typeAndCheck(number);
        const QFontMetrics metrics(form->lblC->font());
        const QStringList lines = caption().split(QStringLiteral("\r\n"));
        int widest = 0;
        for (const QString& line : lines) {
            // The label must be as wide as its widest line, so for the two-line caption each line
            // is measured by itself.
            widest = std::max(widest, metrics.boundingRect(QRect(), Qt::AlignLeft, line).width());
        }
        EXPECT_EQ(form->lblC->width(), widest);
        EXPECT_GE(form->lblC->height(), lines.size() * metrics.height());
        EXPECT_LE(form->lblC->sizeHint().width(), form->lblC->width()) << "the text is not cut";
        EXPECT_LE(form->lblC->geometry().bottom(), form->height()) << "nor its last line";

        // (client width - label width) / 2, in twips, back to whole pixels.
        const float perPixel = Twips::of(*form).perPixel();
        // At 15 twips a pixel, a client width of 3240 and a label of 100 pixels, or 1500 twips,
        // leave (3240 - 1500) / 2 = 870 twips, which is 58 pixels.
        const float left = (form->clientWidth() - form->captionWidth()) / 2.0F;
        EXPECT_FLOAT_EQ(form->captionWidth(), static_cast<float>(form->lblC->width()) * perPixel);
        EXPECT_EQ(form->lblC->x(), static_cast<int>(std::lround(left / perPixel)));
        // The same centring in pixels: 2 * 58 + 100 = 216, the window's width. An odd remainder
        // may put it one pixel off.
        EXPECT_LE(std::abs(2 * form->lblC->x() + form->lblC->width() - form->width()), 1);
    }
}

// The longest answers are wider than the fixed window: the label keeps its
// size and place, cut at both edges, and its tooltip holds the whole answer.
TEST_F(Form1Test, ACutAnswerCanBeReadWholeInTheLabelsTooltip) {
    typeAndCheck(QStringLiteral("09013012345"));
    ASSERT_EQ(caption(), QStringLiteral("J-PHONE 東日本（デジタルツーカー北海道）"));
    // right() is the last pixel inside the label, so a value equal to the window's width already
    // lies outside.
    ASSERT_TRUE(form->lblC->x() < 0 || form->lblC->geometry().right() >= form->width()) << "cut";
    EXPECT_EQ(form->lblC->toolTip(), caption());

    for (const QString& whole : {QStringLiteral("09012345678"), QStringLiteral("02046312345")}) {
        SCOPED_TRACE(whole.toStdString());
        typeAndCheck(whole);
        // The label starts inside the window, so the answer is whole. The tooltip of the cut
        // answer before it must be gone, not left over.
        ASSERT_GE(form->lblC->x(), 0);
        EXPECT_TRUE(form->lblC->toolTip().isEmpty());
    }
    typeAndCheck(QStringLiteral("09013012345"));
    form->txtT->setText(QStringLiteral("0"));
    EXPECT_TRUE(form->lblC->toolTip().isEmpty()) << "emptied with the label";
}

// Under every style a user who tabs to the button sees that it has the focus.
TEST_F(Form1Test, TheButtonShowsTheFocusWhenTabbedTo) {
    form->txtT->setFocus();
    // Both pictures are taken of the same button with the same text, so a difference between them
    // comes from the focus.
    const QImage unfocused = form->cmdE->grab().toImage();
    QTest::keyClick(form->txtT, Qt::Key_Tab);
    ASSERT_TRUE(form->cmdE->hasFocus());
    const QImage focused = form->cmdE->grab().toImage();
    EXPECT_NE(focused, unfocused);
}

TEST_F(Form1Test, ControlsSitWhereTheyWereDesignedInTwips) {
    // The expected places are in twips and converted with the form's own scale. At 15 twips a
    // pixel, the width of 3240 is 216 pixels and the box starts at 210 / 15 = 14.
    const Twips twips = Twips::of(*form);
    const auto rect = [&](float left, float top, float width, float height) {
        return QRect(twips.toPixels(left), twips.toPixels(top), twips.toPixels(width),
                     twips.toPixels(height));
    };
    EXPECT_EQ(form->width(), twips.toPixels(3240));
    // Only a lower bound is asked of the height, while the width has to match exactly.
    EXPECT_GE(form->height(), twips.toPixels(1020));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed border";
    EXPECT_EQ(form->txtT->geometry(), rect(210, 180, 1275, 285));
    EXPECT_EQ(form->cmdE->geometry(), rect(1860, 180, 1005, 315));
    // Only the top is fixed: the left edge and the width of the label follow its caption.
    EXPECT_EQ(form->lblC->y(), twips.toPixels(660));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("nvr 2.0.2"));
    EXPECT_EQ(form->cmdE->text(), QStringLiteral("check!!!"));
    EXPECT_TRUE(form->cmdE->isDefault());
    EXPECT_TRUE(form->cmdE->acceptDrops());
    EXPECT_EQ(form->txtT->maxLength(), 11);
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form->windowType(), Qt::Window) << "its own taskbar entry";
#ifdef Q_OS_WIN
    // What Windows itself makes of it: the fixed single-line border, a
    // minimise button and no maximise button.
    const auto style = GetWindowLongPtrW(reinterpret_cast<HWND>(form->winId()), GWL_STYLE);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
#endif
    // Nothing in the setup gives the box the focus, so it has to get it from the window's own tab
    // order.
    EXPECT_TRUE(form->txtT->hasFocus()) << "first in the tab order";
    EXPECT_EQ(form->txtT->font().families().front(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_DOUBLE_EQ(form->txtT->font().pointSizeF(), 9.75);
    EXPECT_DOUBLE_EQ(form->cmdE->font().pointSizeF(), 9.0);
}

TEST_F(Form1Test, TheResultListWindowExistsHiddenFromTheStart) {
    Form2* list = form->existingForm2();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(list->lines().empty());
    // Without a parent, Qt does not delete the list along with the main window, and closing has to
    // see to it, as the next test checks.
    EXPECT_EQ(list->parent(), nullptr) << "not owned by the main window";
}

TEST_F(Form1Test, ClosingTheMainWindowClosesTheListWithItsSaveQuestion) {
    // Empty list: no question at all.
    {
        ScriptedPrompts quiet;
        FakeFileSystem noFiles;
        const SaveServices quietServices{quiet, noFiles, {}};
        Form1 other(quietServices);
        other.show();
        // A QPointer turns null when its object is destroyed, which a plain pointer could not
        // show.
        QPointer<Form2> list = other.existingForm2();
        EXPECT_TRUE(other.close());
        EXPECT_TRUE(quiet.records().empty());
        // An object given to deleteLater() goes only when its posted event is handled. No event
        // loop runs here, so these events are sent by hand before the pointer is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(list.isNull());
    }
    // Lines in the hidden list: the whole flow runs before the main window goes.
    QPointer<Form2> list = form->existingForm2();
    // The row goes straight into the hidden window, without a drop. Having lines is enough to
    // bring up the question; the window need not have been shown.
    appendRows(*list, {{u"09012345678", classify::answerOf(classify::Code::TTKI)}});
    // Yes to the question, then a path without an extension. The name is new to the file system,
    // so no overwrite question follows and there are two prompts in all.
    prompts.thenAnswer(true).thenChoose(QStringLiteral("/program/carriL"));
    EXPECT_TRUE(form->close());
    ASSERT_EQ(prompts.records().size(), 2U);
    EXPECT_EQ(prompts.records()[0].text, QStringLiteral("txtに保存しますか ?"));
    EXPECT_EQ(prompts.records()[1].kind, PromptKind::SaveDialog);
    EXPECT_TRUE(files.written.contains("/program/carriL.txt"));
    // The form no longer gives out the list once it is closed, and this is checked before the
    // posted deletions are handled.
    EXPECT_EQ(form->existingForm2(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.isNull());
}

}  // namespace
}  // namespace numvora::ui
