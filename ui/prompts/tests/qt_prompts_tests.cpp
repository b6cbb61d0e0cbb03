// The real message boxes and save dialog, driven through the modal loop by a
// timer that finds the active modal widget, checks it, and answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QTranslator>

#include "ui/fonts/japanese_font.h"
#include "ui/prompts/qt_prompts.h"

#ifdef Q_OS_WIN
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <QTemporaryDir>

#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <dlgs.h>

#include "textio/text_codec.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"
#include "ui/tests_support/result_rows.h"
#endif

namespace numvora::ui {
namespace {

// Calls inspect once with the modal widget that shows up next.
void whenModal(std::function<void(QWidget*)> inspect) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect = std::move(inspect)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        timer->stop();
        timer->deleteLater();
        inspect(modal);
    });
    timer->start();
}

struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts;
};

// Records the box, then presses the button answer.
void answerBox(BoxSeen& seen, QMessageBox::StandardButton answer) {
    whenModal([&seen, answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), {}};
        for (QAbstractButton* button : box->buttons()) seen.buttonTexts << button->text();
        seen.buttonTexts.sort();
        box->button(answer)->click();
    });
}

class QtPromptsTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(seen.text, QStringLiteral("aは既に存在しています。\n上書きしますか？"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.buttonTexts, (QStringList{QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));

    answerBox(seen, QMessageBox::Yes);
    EXPECT_TRUE(prompts.askYesNo(nullptr, QStringLiteral("?"), QStringLiteral("上書き確認")));
}

#ifdef NUMVORA_EMBEDDED_QT_TRANSLATIONS
// The program carries Qt's Japanese texts itself, so that it needs no file
// beside it; they are what the Japanese buttons above are read from.
TEST(QtTranslations, TheProgramsOwnCopyTranslatesTheButtons) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/translations/qtbase_ja.qm")));
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_EQ(translator.translate("QPlatformTheme", "&Yes"), QStringLiteral("はい(&Y)"));
}
#endif

#ifndef Q_OS_WIN
TEST_F(QtPromptsTest, SaveDialogOpensInTheFolderWithTheProposedNameAndNoOverwriteQuestion) {
    const QString folder = QDir::tempPath();
    QString seenFolder, seenName;
    bool confirmsOverwrite = true;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    const auto inspect = [&](bool accept) {
        whenModal([&, accept](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seenFolder = dialog->directory().absolutePath();
            seenName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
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

    inspect(true);
    EXPECT_EQ(prompts.chooseSaveFile(nullptr, folder, QStringLiteral("carriL")),
              QDir(folder).filePath(QStringLiteral("carriL")));
}
#else
// The system's common save dialog, driven through its own messages from a
// timer that runs inside the dialog's modal loop.
struct CommonDialogSeen {
    QString folder, name;
    HWND owner = nullptr;
};

// Reads the folder and the proposed name of the next common dialog of this
// thread, then writes typed into its name field and presses OK, or presses
// Cancel when typed is empty.
void answerCommonDialog(CommonDialogSeen& seen, const QString& typed) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen, typed] {
        HWND dialog = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM found) -> BOOL {
                std::array<wchar_t, 16> windowClass{};
                GetClassNameW(window, windowClass.data(), static_cast<int>(windowClass.size()));
                if (std::wstring_view(windowClass.data()) != L"#32770" || IsWindowVisible(window) == 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&dialog));
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        seen.owner = GetWindow(dialog, GW_OWNER);
        std::array<wchar_t, MAX_PATH> text{};
        SendMessageW(dialog, CDM_GETFOLDERPATH, text.size(), reinterpret_cast<LPARAM>(text.data()));
        seen.folder = QDir::fromNativeSeparators(QString::fromWCharArray(text.data()));
        text.fill(L'\0');
        SendMessageW(dialog, CDM_GETSPEC, text.size(), reinterpret_cast<LPARAM>(text.data()));
        seen.name = QString::fromWCharArray(text.data());
        if (typed.isEmpty()) {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        const std::wstring name = typed.toStdWString();
        // The name field: a combo box on newer systems, an edit box on older.
        for (const int field : {cmb13, edt1})
            SendMessageW(dialog, CDM_SETCONTROLTEXT, field, reinterpret_cast<LPARAM>(name.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    timer->start();
}

QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

TEST_F(QtPromptsTest, CommonSaveDialogOpensInTheFolderWithTheProposedNameAndReturnsTheNameAsWritten) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CommonDialogSeen seen;
    answerCommonDialog(seen, QString());
    EXPECT_EQ(prompts.chooseSaveFile(nullptr, folder.path(), QStringLiteral("carriL")), std::nullopt);
    EXPECT_EQ(canonical(seen.folder), canonical(folder.path()));
    EXPECT_EQ(seen.name, QStringLiteral("carriL"));

    // No extension of the dialog's own: ".txt" is the save flow's to add.
    for (const QString& typed :
         {QStringLiteral("report"), QStringLiteral("list.txt"), QStringLiteral("番号.csv")}) {
        answerCommonDialog(seen, typed);
        const std::optional<QString> chosen =
            prompts.chooseSaveFile(nullptr, folder.path(), QStringLiteral("carriL"));
        ASSERT_TRUE(chosen.has_value()) << typed.toStdString();
        EXPECT_EQ(QFileInfo(*chosen).fileName(), typed);
        EXPECT_EQ(canonical(QFileInfo(*chosen).path()), canonical(folder.path()));
    }
}

TEST_F(QtPromptsTest, SaveOnCloseThroughTheCommonDialogAppendsTxtToTheNameAsChosen) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    RealFileSystem files;
    const SaveServices services{prompts, files, {folder.path(), folder.path()}};
    const std::unique_ptr<textio::Cp932Codec> codec = textio::makeCp932Codec();
    const ResultLines lines = resultLinesOf({{u"09012345678", classify::answerOf(classify::Code::TTKI)}});
    struct Case {
        QString typed, written;
    };
    for (const auto& [typed, written] : {Case{QStringLiteral("report"), QStringLiteral("report.txt")},
                                         Case{QStringLiteral("list.txt"), QStringLiteral("list.txt.txt")}}) {
        BoxSeen question;
        answerBox(question, QMessageBox::Ok);
        CommonDialogSeen seen;
        answerCommonDialog(seen, typed);  // once the question is answered
        EXPECT_TRUE(offerToSave(lines, services, *codec, nullptr)) << typed.toStdString();
        EXPECT_EQ(question.text, kSaveQuestion);
        QFile file(QDir(folder.path()).filePath(written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_TRUE(bytes.startsWith("09012345678 \x81\xa8 ")) << "code page 932";
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("list.txt.txt"), QStringLiteral("report.txt")}));
}
#endif

// A box's text is set in the windows' Japanese font, not in a Latin default
// with a fixed-pitch fallback for its Japanese (the system's message font on
// Windows).
TEST_F(QtPromptsTest, ABoxShowsItsTextInTheJapaneseFont) {
    const QFont before = QApplication::font();
    useJapaneseFontForDialogs();
    QString family;
    whenModal([&](QWidget* modal) {
        const auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label != nullptr) family = QFontInfo(label->font()).family();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    prompts.warning(nullptr, QStringLiteral("090, 080, 070, 020で始まる番号を入力してください。"),
                    QStringLiteral("Numvora Ver 2.0.2"));
    QApplication::setFont(before);
#ifdef Q_OS_WIN
    EXPECT_EQ(family.toStdString(), QFontInfo(before).family().toStdString());
#else
    EXPECT_EQ(family.toStdString(), QFontInfo(japaneseFont(9.0)).family().toStdString());
#endif
}

#ifdef Q_OS_WIN
// The system's caption font and height, as the user may set them (larger,
// and bold), for as long as it lives; then the metrics as they were.
class LargeCaptions {
public:
    LargeCaptions() {
        saved_.cbSize = sizeof saved_;
        EXPECT_NE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, saved_.cbSize, &saved_, 0), 0);
        NONCLIENTMETRICSW large = saved_;
        large.lfCaptionFont.lfHeight = -24;
        large.lfCaptionFont.lfWeight = FW_BOLD;
        large.iCaptionHeight = 36;
        EXPECT_NE(SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, large.cbSize, &large, 0), 0);
    }
    ~LargeCaptions() { SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, saved_.cbSize, &saved_, 0); }
    LargeCaptions(const LargeCaptions&) = delete;
    LargeCaptions& operator=(const LargeCaptions&) = delete;

private:
    NONCLIENTMETRICSW saved_{};
};

// The width of a title as Windows writes it in a title bar, in the toolkit's
// pixels: in the caption font of the system's metrics, beside five caption
// heights (the icon, the close button and room).
int captionWidthOf(const QString& title) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    EXPECT_NE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0), 0);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    QFont caption(QString::fromWCharArray(metrics.lfCaptionFont.lfFaceName));
    caption.setPixelSize(std::abs(static_cast<int>(metrics.lfCaptionFont.lfHeight)) * 96 / dpi);
    caption.setBold(metrics.lfCaptionFont.lfWeight >= FW_BOLD);
    return QFontMetrics(caption).horizontalAdvance(title) + 5 * metrics.iCaptionHeight * 96 / dpi;
}
#endif

// A window manager cuts a title wider than its box: the shortest boxes the
// program shows are still wide enough for the whole title and the title
// bar's buttons, also where the title is long; on Windows in the system's
// caption font, also where the user made it large.
TEST_F(QtPromptsTest, ABoxIsWideEnoughForItsWholeTitle) {
    const auto expectWide = [this] {
        for (const QString& title : {QStringLiteral("Numvora Ver 2.0.2"),
                                     QStringLiteral("Numvora Ver 2.0.2 - 電話番号のチェック")}) {
            for (const QString& text :
                 {QStringLiteral("ファイルエラー"), QStringLiteral("11桁で入力してください。")}) {
                int boxWidth = 0;
                int needed = 0;
                whenModal([&](QWidget* modal) {
                    boxWidth = modal->width();
                    const int titleBar =
                        modal->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, modal);
                    needed = QFontMetrics(modal->font()).horizontalAdvance(title) + 3 * titleBar;
#ifdef Q_OS_WIN
                    needed = std::max(needed, captionWidthOf(title));
#endif
                    qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
                });
                prompts.warning(nullptr, text, title);
                EXPECT_GE(boxWidth, needed) << title.toStdString() << " " << text.toStdString();
            }
        }
    };
    expectWide();
#ifdef Q_OS_WIN
    const LargeCaptions large;
    expectWide();
#endif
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
#ifndef Q_OS_WIN
        [&] { (void)prompts.chooseSaveFile(&owner, QDir::tempPath(), QStringLiteral("carriL")); },
#endif
    };
    for (std::size_t i = 0; i < prompting.size(); ++i) {
        const QWidget* parent = nullptr;
        whenModal([&parent](QWidget* modal) {
            parent = modal->parentWidget();
            qobject_cast<QDialog*>(modal)->reject();
        });
        prompting[i]();
        EXPECT_EQ(parent, &owner) << i;
    }
#ifdef Q_OS_WIN
    // The system's common save dialog is owned by the owner's native window.
    CommonDialogSeen seen;
    answerCommonDialog(seen, QString());
    EXPECT_EQ(prompts.chooseSaveFile(&owner, QDir::tempPath(), QStringLiteral("carriL")), std::nullopt);
    EXPECT_EQ(seen.owner, reinterpret_cast<HWND>(owner.winId()));
#endif
}

}  // namespace
}  // namespace numvora::ui
