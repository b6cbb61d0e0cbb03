// The real message boxes and save dialog, driven through the modal loop by a
// timer that finds the active modal widget, checks it, and answers it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>

#include "ui/prompts/qt_prompts.h"

namespace numvora::ui {
namespace {

// Calls inspect once with the modal widget that shows up next.
void whenModal(std::function<void(QWidget*)> inspect) {
    // The prompt under test blocks in its own modal loop, so this must be called before the
    // prompt: the ticks that matter fire inside that loop. One call answers one modal widget, so
    // each prompt needs its own. The application owns the timer until it has fired on a modal.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect = std::move(inspect)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        // Stopped before inspect runs, so that events handled while inspect closes the widget
        // cannot call it a second time. The deletion is deferred because the running lambda, with
        // the inspect it holds, belongs to this timer's connection.
        timer->stop();
        timer->deleteLater();
        inspect(modal);
    });
    timer->start();
}

// Copies of what the box showed, to be compared once the prompt has returned and the box is no
// longer at hand.
struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts;
};

// Records the box, then presses the button answer.
void answerBox(BoxSeen& seen, QMessageBox::StandardButton answer) {
    // seen is held by reference and filled during the prompt, so it must outlive the prompt call
    // that follows.
    whenModal([&seen, answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // The whole struct is replaced, button texts included, so one BoxSeen can serve several
        // prompts in a row.
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), {}};
        for (QAbstractButton* button : box->buttons()) seen.buttonTexts << button->text();
        // Button order follows the platform's style; sorting makes the comparison independent of
        // it. The order is by character code, so "OK" comes before "キャンセル" and "いいえ" before "はい".
        seen.buttonTexts.sort();
        // The click ends the modal loop and lets the prompt return, so everything must be recorded
        // before it.
        box->button(answer)->click();
    });
}

class QtPromptsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; the Japanese button texts expected below
    // depend on it.
    static void SetUpTestSuite() { ASSERT_TRUE(installJapaneseQtTranslations()); }
    QtPrompts prompts;
};

TEST_F(QtPromptsTest, WarningHasTheWarningIconAndOkOnly) {
    BoxSeen seen;
    answerBox(seen, QMessageBox::Ok);
    prompts.warning(nullptr, QStringLiteral("11桁で入力してください。"), QStringLiteral("Numvora Ver 2.0.2"));
    EXPECT_EQ(seen.title, QStringLiteral("Numvora Ver 2.0.2"));
    EXPECT_EQ(seen.text, QStringLiteral("11桁で入力してください。"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.buttonTexts, QStringList{QStringLiteral("OK")});
}

TEST_F(QtPromptsTest, QuestionsHaveTheQuestionIconAndJapaneseButtons) {
    BoxSeen seen;
    answerBox(seen, QMessageBox::Ok);
    EXPECT_TRUE(prompts.askOkCancel(nullptr, QStringLiteral("txtに保存しますか ?"),
                                    QStringLiteral("Numvora Ver 2.0.2")));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(seen.buttonTexts, (QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")}));

    answerBox(seen, QMessageBox::Cancel);
    EXPECT_FALSE(prompts.askOkCancel(nullptr, QStringLiteral("txtに保存しますか ?"),
                                     QStringLiteral("Numvora Ver 2.0.2")));

    answerBox(seen, QMessageBox::No);
    EXPECT_FALSE(prompts.askYesNo(nullptr, QStringLiteral("aは既に存在しています。\r\n上書きしますか？"),
                                  QStringLiteral("上書き確認")));
    EXPECT_EQ(seen.title, QStringLiteral("上書き確認"));
    // The text goes in with CR LF, but the box is expected to hold a lone line feed.
    EXPECT_EQ(seen.text, QStringLiteral("aは既に存在しています。\n上書きしますか？"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.buttonTexts, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));

    answerBox(seen, QMessageBox::Yes);
    EXPECT_TRUE(prompts.askYesNo(nullptr, QStringLiteral("?"), QStringLiteral("上書き確認")));
}

TEST_F(QtPromptsTest, SaveDialogOpensInTheFolderWithTheProposedNameAndNoOverwriteQuestion) {
    const QString folder = QDir::tempPath();
    QString seenFolder, seenName;
    // This and the mode start at the opposite of what is expected, so an inspection that never ran
    // fails the test.
    bool confirmsOverwrite = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    const auto inspect = [&](bool accept) {
        // accept is copied because the timer calls this after the outer lambda has returned; the
        // test's own variables are still alive then.
        whenModal([&, accept](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seenFolder = dialog->directory().absolutePath();
            // value(0) gives an empty string when nothing is selected, where indexing would be out
            // of range.
            seenName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            // The save flow asks its own overwrite question, about the name with .txt appended,
            // which the dialog does not see.
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            mode = dialog->acceptMode();
            QDialog* asDialog = dialog;  // accept() is public on QDialog
            accept ? asDialog->accept() : asDialog->reject();
        });
    };
    inspect(false);
    EXPECT_EQ(prompts.chooseSaveFile(nullptr, folder, QStringLiteral("carriL")), std::nullopt);
    EXPECT_EQ(seenFolder, QDir(folder).absolutePath());
    EXPECT_EQ(seenName, QStringLiteral("carriL"));
    EXPECT_FALSE(confirmsOverwrite);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);

    // Accepting returns the proposed name inside the folder as it stands, with no .txt added at
    // this level.
    inspect(true);
    EXPECT_EQ(prompts.chooseSaveFile(nullptr, folder, QStringLiteral("carriL")),
              QDir(folder).filePath(QStringLiteral("carriL")));
}

// A window manager cuts a title wider than its box: the shortest boxes the
// program shows are still wide enough for the whole title and the title
// bar's buttons.
TEST_F(QtPromptsTest, ABoxIsWideEnoughForItsWholeTitle) {
    const QString title = QStringLiteral("Numvora Ver 2.0.2");
    for (const QString& text :
         {QStringLiteral("ファイルエラー"), QStringLiteral("11桁で入力してください。")}) {
        int boxWidth = 0;
        int needed = 0;
        whenModal([&](QWidget* modal) {
            boxWidth = modal->width();
            const int titleBar = modal->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, modal);
            // Each of three title bar buttons is counted as a square of the bar's height: a title
            // of 120 pixels and a bar of 20 need 180.
            needed = QFontMetrics(modal->font()).horizontalAdvance(title) + 3 * titleBar;
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        });
        prompts.warning(nullptr, text, title);
        EXPECT_GE(boxWidth, needed) << text.toStdString();
    }
}

// Each box and the dialog open as children of the window they belong to, so
// that they stay in front of it and open over it.
TEST_F(QtPromptsTest, EveryPromptOpensAsAChildOfItsOwner) {
    QWidget owner;
    owner.show();
    const std::vector<std::function<void()>> prompting = {
        [&] { prompts.warning(&owner, QStringLiteral("ファイルエラー"), QStringLiteral("t")); },
        [&] { (void)prompts.askOkCancel(&owner, QStringLiteral("?"), QStringLiteral("t")); },
        [&] { (void)prompts.askYesNo(&owner, QStringLiteral("?"), QStringLiteral("t")); },
        [&] { (void)prompts.chooseSaveFile(&owner, QDir::tempPath(), QStringLiteral("carriL")); },
    };
    for (std::size_t i = 0; i < prompting.size(); ++i) {
        const QWidget* parent = nullptr;
        // Message boxes and the file dialog are both QDialogs, so one reject() ends any of the
        // four prompts; their answers are not looked at here.
        whenModal([&parent](QWidget* modal) {
            parent = modal->parentWidget();
            qobject_cast<QDialog*>(modal)->reject();
        });
        prompting[i]();
        EXPECT_EQ(parent, &owner) << i;
    }
}

}  // namespace
}  // namespace numvora::ui
