// Files dropped onto cmdE of the real windows (offscreen), with scripted
// prompts: the result lines, the sizing and placing of the result list
// window, the failures, repeated drops, the busy pointer, and the saved list
// against the command's output for the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "classify/captions.h"
#include "classify/check.h"
#include "tests/support/file_bytes.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"
#include "ui/main_window/drop_button.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/tests/main_window_over_files.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"

namespace numvora::ui {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using Lines = std::vector<std::u16string>;

// The warning text every failed batch must show; the failures test compares it whole, so the
// wording is part of what is pinned.
const std::u16string kFileError = u"ファイルエラー";
// Shown for a number such as 06012345678, whose second digit, 6, is none of the four that the
// message names.
const std::u16string kSecondDigit = u"2桁目は 9, 8, 7, 2のいずれかを入力してください。";
// The answer to 09012345678, the number most tests drop, so that an expected line is the number,
// the arrow and this.
const std::u16string kTokai = u"ツーカーセルラー 東海";

// The length goes along explicitly, so a view into the middle of a longer string converts
// correctly without a terminator.
QString q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Text with no code page 932 form fails the test here instead of quietly writing another file. The
// check is an EXPECT because an ASSERT returns without a value, which a function returning a
// string cannot do.
std::string cp932(std::u16string_view text) {
    std::string bytes;
    const auto codec = textio::makeCp932Codec();
    EXPECT_FALSE(codec->encode(text, bytes).has_value());
    return bytes;
}

// A number whose answer is code: the first of each range's numbers that
// gives it.
std::u16string numberFor(classify::Code code) {
    // Tries at most 4 x 10000 numbers, head by head, so the same code leads to the same number on
    // each run.
    for (const char16_t* head : {u"090", u"080", u"070", u"020"}) {
        for (int digits = 0; digits < 10000; ++digits) {
            std::u16string number = head;
            for (int divisor = 1000; divisor > 0; divisor /= 10) {
                // Takes the decimal digits from the left, zeros included: digits = 12 gives 0, 0,
                // 1, 2, and with the head 090 the number becomes 09000120000.
                number += static_cast<char16_t>(u'0' + digits / divisor % 10);
            }
            // Three digits of head, four tried and four zeros make eleven characters, which is
            // also the limit of txtT, so a single check can type the number uncut.
            number += u"0000";
            if (classify::classifyNumber(number).code == code) return number;
        }
    }
    // Empty when no number tried gives the code; the width test asserts against this before it
    // uses the result.
    return {};
}

// The scripted prompts, with a look at the windows while a warning shows.
class ObservedPrompts final : public Prompts {
public:
    // Keeps a reference only, so the script must outlive this object; the fixture declares it
    // first for that reason.
    explicit ObservedPrompts(ScriptedPrompts& script) : script_(script) {}
    // May stay empty. A test that captures its own locals in it has to reset it before those
    // locals go out of scope.
    std::function<void()> onWarning;

    void warning(QWidget* owner, const QString& text, const QString& title) override {
        // The look comes before the script records the warning, while Form1::showWarning still
        // holds its arrow pointer, so the hook sees list and pointer as the user would with the
        // box open.
        if (onWarning) onWarning();
        script_.warning(owner, text, title);
    }
    bool askOkCancel(QWidget* owner, const QString& text, const QString& title) override {
        return script_.askOkCancel(owner, text, title);
    }
    bool askYesNo(QWidget* owner, const QString& text, const QString& title) override {
        return script_.askYesNo(owner, text, title);
    }
    std::optional<QString> chooseSaveFile(QWidget* owner, const QString& folder,
                                          const QString& proposedName) override {
        return script_.chooseSaveFile(owner, folder, proposedName);
    }

private:
    ScriptedPrompts& script_;
};

// The order of the members matters: prompts refers to script, services to prompts and files, and
// the window needs services for its whole life. Destruction runs backwards, so the window goes
// first and the temporary folder last.
class BatchDropTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    ScriptedPrompts script;
    ObservedPrompts prompts{script};
    RealFileSystem files;
    // The windows get the observing prompts, not the script itself; otherwise onWarning would
    // never run.
    SaveServices services{prompts, files, {dir.path(), dir.path()}};
    std::unique_ptr<Form1> form;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openMainWindow();
    }

    // Also called in the middle of a test to start again with an empty list. The new window is
    // built before the assignment destroys the old one, whose destructor deletes its list window
    // along with it.
    void openMainWindow() {
        form = std::make_unique<Form1>(services);
        form->show();
        // The tests compare frame positions, which are only meaningful once the window is really
        // showing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Done last, so that warningTexts reports only the prompts of the steps that follow.
        script.clearRecords();
    }

    fs::path folder() const { return fs::path(dir.path().toStdU16String()); }

    fs::path writeFile(const std::string& name, const std::string& bytes) {
        fs::path path = folder() / name;
        // Binary keeps lone CR, lone LF and CR LF as the test wrote them on every platform. The
        // temporary stream is closed at the end of the statement, so the file is complete before
        // it is dropped.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void drop(const QMimeData& data) { dropOnButton(*form, data); }

    // The URL is built from the name alone without a look at the disk, so this serves for folders
    // and missing files too.
    void dropFile(const fs::path& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(q(path.u16string()))});
        drop(data);
    }

    // For text that is to arrive in code page 932; tests that care about the exact bytes use
    // writeFile and dropFile.
    void dropLines(const std::string& name, const std::u16string& text) {
        dropFile(writeFile(name, cp932(text)));
    }

    // Needs an existing window: there is one from the construction of Form1, through Form_Load,
    // until a close discards it, and again after the next drop.
    Form2& list() {
        Form2* window = form->existingForm2();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // Copies the entries, so they can be compared after the window has changed. An empty result
    // means either no lines or no window.
    Lines listed() {
        Form2* window = form->existingForm2();
        Lines entries;
        if (window == nullptr) return entries;
        for (std::size_t row = 0; row < window->lines().size(); ++row)
            entries.push_back(window->lines().entry(row));
        return entries;
    }

    // Setting a different text first blanks the caption through txtT_Change; the click then runs
    // the check with flag 0, so the caption afterwards belongs to this number.
    void singleCheck(const QString& number) {
        form->txtT->setText(number);
        form->cmdE->click();
    }

    // Each record so far must be a warning under the program's title. Tests that also save
    // therefore call this before they close the list, as the save questions would count as
    // failures.
    std::vector<std::u16string> warningTexts() const {
        std::vector<std::u16string> texts;
        for (const PromptRecord& record : script.records()) {
            EXPECT_EQ(record.kind, PromptKind::Warning);
            EXPECT_EQ(record.title, QStringLiteral("Numvora Ver 2.0.2"));
            texts.push_back(record.text.toStdU16String());
        }
        return texts;
    }

    // Both conversions ask the window under test for its scale, so expected sizes round exactly as
    // the window's own do.
    int pixels(float twips) const { return Twips::of(*form).toPixels(twips); }
    float twips(int pixels) const { return Twips::of(*form).fromPixels(pixels); }
};

// Eight lines for eight results. The one of sixteen characters shows that a line of a file is not
// cut to the eleven that txtT holds, and the last has only ten digits.
const std::u16string kMixedFile =
    u"09012345678\r\n"
    u"\r\n"
    u"  09012345678\r\n"  // blanks reach the check
    u"abc\r\n"
    u"02046312345\r\n"             // the two-line caption
    u"０９０１２３４５６７８\r\n"  // full-width digits
    u"1234509012345678\r\n"
    u"0901234567";  // no line end at the end

// Each entry repeats the line as written, blanks and full-width digits included. The CR LF inside
// the fifth belongs to its caption, so that answer is still one entry.
const Lines kMixedResults = {
    u"09012345678 → ツーカーセルラー 東海",
    u" → エラー",
    u"  09012345678 → ツーカーセルラー 東海",
    u"abc → エラー",
    u"02046312345 → 東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)",
    u"０９０１２３４５６７８ → ツーカーセルラー 東海",
    u"1234509012345678 → ツーカーセルラー 東海",
    u"0901234567 → エラー",
};

// The whole course of a successful batch: results in file order, no warning, the list window shown
// and placed, the label blank and the pointer restored.
TEST_F(BatchDropTest, DroppedFileIsListedInOrderAndTheWindowShownAtTheLeftEdge) {
    // Before its first showing the window's frame is not known yet: compare
    // the top of its client area.
    const int topBefore = list().geometry().y();
    dropLines("mixed.txt", kMixedFile);

    EXPECT_EQ(listed(), kMixedResults);
    EXPECT_TRUE(warningTexts().empty());
    ASSERT_TRUE(list().isVisible());
    EXPECT_EQ(list().frameGeometry().x(), form->frameGeometry().x());
    EXPECT_EQ(list().geometry().y(), topBefore);
    // The list is centred in the window, which is 100 twips wider.
    const QListView& view = *list().List1;
    // Twice the left margin plus the list's width should equal the window's width. An odd
    // remainder cannot be halved: a list of 200 in a window of 213 starts at 6, and 12 + 200 - 213
    // is -1, hence the tolerance of one.
    EXPECT_LE(std::abs(2 * view.x() + view.width() - list().width()), 1);
    // 100 twips need not be whole pixels (at 96 dpi they are 6.67), so converting there and back
    // may differ by one pixel.
    EXPECT_LE(std::abs(list().frameGeometry().width() - pixels(twips(view.width()) + 100.0F)), 1);
    // The label is empty again.
    EXPECT_TRUE(form->caption().empty());
    // The label holds its own converted copy of the text, so it is checked apart from caption().
    EXPECT_TRUE(form->lblC->text().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BatchDropTest, LineEndsAndEmptyFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines results;
    };
    // A line end closes a line and does not open another: "abc" and a final CR give one entry,
    // while two leading CR LF give two empty lines, each answered as an error. An empty file is no
    // failure; it shows an empty list.
    const Case cases[] = {
        {"lf-only", "09012345678\nabc\n", {u"09012345678 → " + kTokai, u"abc → エラー"}},
        {"cr-only", "abc\r09012345678\r", {u"abc → エラー", u"09012345678 → " + kTokai}},
        {"empty lines", "\r\n\r\nabc", {u" → エラー", u" → エラー", u"abc → エラー"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, because a drop appends to whatever the list already holds.
        openMainWindow();
        dropFile(writeFile(std::string(c.name) + ".txt", c.bytes));
        EXPECT_EQ(listed(), c.results);
        EXPECT_TRUE(list().isVisible());
        EXPECT_EQ(list().frameGeometry().x(), form->frameGeometry().x());
        EXPECT_TRUE(warningTexts().empty());
    }
}

// A phone's address book: a result line for each TEL, the number as
// written with the answer to its reading; told by its content, whatever the
// file's name.  The saved list holds those lines as the list shows them.
TEST_F(BatchDropTest, AnAddressBookListsEachTelephoneNumber) {
    // The first name runs over two lines by a quoted-printable soft break. In the second card the
    // TEL is folded: "+81-90-1234-", a line end and a blank before "5678" are one number.
    const std::string book =
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=8E=52=93=63;=91=BE=\r\n=98=59;;;\r\n"
        "TEL;CELL;VOICE:090-1234-5678\r\nTEL;HOME:03-1234-5678\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Smith\r\nTEL;VALUE=uri;TYPE=cell:tel:+81-90-1234-\r\n 5678\r\n"
        "TEL:060-1234-5678\r\nEND:VCARD\r\n";
    // Four TEL lines give four results; names give none. The +81 form is listed as written but
    // answered like 09012345678. Hyphens are accepted here, whereas in a plain list 090-1234-5678
    // is an error.
    const Lines results = {u"090-1234-5678 → " + kTokai, u"03-1234-5678 → エラー",
                           u"+81-90-1234-5678 → " + kTokai, u"060-1234-5678 → エラー"};
    for (const char* name : {"contacts.vcf", "contacts.txt"}) {
        SCOPED_TRACE(name);
        openMainWindow();
        dropFile(writeFile(name, book));
        EXPECT_EQ(listed(), results);
        // One box for four numbers: 060-1234-5678 raises it, and 03-1234-5678, with ten digits, is
        // answered as an error without it.
        EXPECT_EQ(warningTexts(), std::vector<std::u16string>{kSecondDigit});
    }
    // The answers are queued before the close that asks for them: yes to saving, then a name
    // without an extension. The file is expected under that name with .txt added.
    script.thenAnswer(true).thenChoose(q((folder() / "saved").u16string()));
    list().close();
    std::u16string expected;
    for (const std::u16string& line : results) expected += line + u"\r\n";
    EXPECT_EQ(fileBytes(folder() / "saved.txt"), cp932(expected));
}

// The second file holds a valid number, so reading it too would show as an extra line.
TEST_F(BatchDropTest, OnlyTheFirstFileOfADropIsRead) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(q(writeFile("first.txt", "abc").u16string())),
                  QUrl::fromLocalFile(q(writeFile("second.txt", "09012345678").u16string()))});
    drop(data);
    EXPECT_EQ(listed(), (Lines{u"abc → エラー"}));
    EXPECT_TRUE(warningTexts().empty());
}

// A file manager hands a drop on as URLs ("text/uri-list"), each name
// percent-encoded byte for byte.  The file read is the one of those bytes,
// also where they are not UTF-8, as the command reads it.
TEST_F(BatchDropTest, ADroppedNameIsTheFileOfItsBytes) {
    struct Case {
        const char* encodedName;  // as the URL spells it
        fs::path name;            // on disk
    };
    // %25, %20 and %23 stand for a percent sign, a blank and a number sign. The second name comes
    // out right only if it is decoded exactly once and the number sign is not taken for the start
    // of a fragment.
    std::vector<Case> cases = {
        {"%E3%83%86%E3%82%B9%E3%83%88.txt", fs::path(u"テスト.txt")},
        {"100%25%20%231.txt", fs::path(u"100% #1.txt")},
    };
#ifndef _WIN32
    // テスト.txt in code page 932 bytes, as old archives and Samba shares
    // name it: a name that only a system of byte names can have.
    cases.push_back(
        {"%83e%83X%83g.txt", fs::path(std::string{'\x83', 'e', '\x83', 'X', '\x83', 'g'} + ".txt")});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encodedName);
        // All cases share one window, so each is judged by the single line it adds.
        const std::size_t before = listed().size();
        std::ofstream(folder() / c.name, std::ios::binary) << "09012345678\r\n";
        QMimeData data;
        // The URL list is set as raw bytes, because setUrls would spell the name itself from a
        // QString, which cannot hold bytes that are not UTF-8.
        data.setData(QStringLiteral("text/uri-list"),
                     QUrl::fromLocalFile(q(folder().u16string())).toEncoded() + "/" + c.encodedName + "\r\n");
        drop(data);
        EXPECT_TRUE(warningTexts().empty());
        // The folder's own removal goes by UTF-16 names, which miss it.
        fs::remove(folder() / c.name);
        const Lines lines = listed();
        // Stops here if nothing was added, since back() needs at least one line.
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), u"09012345678 → " + kTokai);
    }
}

// The label still shows a good answer when the batch begins; it must not be taken over as the
// answer to a first line that is malformed.
TEST_F(BatchDropTest, MalformedFirstLineAfterASingleCheckIsAnError) {
    singleCheck(QStringLiteral("09012345678"));
    ASSERT_EQ(form->caption(), kTokai);
    dropLines("one.txt", u"abc");
    EXPECT_EQ(listed(), (Lines{u"abc → エラー"}));
    EXPECT_TRUE(form->caption().empty());
}

// The box opens in the middle of the batch: the first line is already listed, the line that caused
// it is not yet, and the batch goes on after it.
TEST_F(BatchDropTest, SecondDigitMessageShowsDuringTheBatch) {
    form->txtT->setText(QStringLiteral("0801"));
    std::size_t listedAtBox = 0;
    // Starts as a shape that is not expected, so a hook that never ran fails the comparison below.
    Qt::CursorShape pointerAtBox = Qt::BusyCursor;
    prompts.onWarning = [&] {
        listedAtBox = listed().size();
        pointerAtBox =
            QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    dropLines("second.txt", u"09012345678\r\n06012345678\r\n19012345678\r\n");

    EXPECT_EQ(warningTexts(), (std::vector<std::u16string>{kSecondDigit}));
    EXPECT_EQ(listedAtBox, 1U);
    EXPECT_EQ(pointerAtBox, Qt::ArrowCursor);
    EXPECT_EQ(listed(),
              (Lines{u"09012345678 → " + kTokai, u"06012345678 → エラー", u"19012345678 → エラー"}));
    // The unfinished "0801" typed before the drop is gone as well, although it has nothing to do
    // with the file.
    EXPECT_TRUE(form->txtT->text().isEmpty());
    EXPECT_TRUE(list().isVisible());
}

TEST_F(BatchDropTest, FailuresEndTheBatchWithFileErrorAndKeepTheLinesHidden) {
    // One character more than 32767, the longest line the batch takes.
    const std::string longLine(32768, '1');
    // The cases fall into two groups. Where nothing could be read, no line is kept and the earlier
    // answer stays on the label; where a later line fails, the lines before it are kept and the
    // label is blank.
    struct Case {
        const char* name;
        std::function<void(BatchDropTest&)> act;
        Lines kept;
        bool captionKept;  // the label still holds the single check's answer
    };
    const Case cases[] = {
        {"dragged text",
         [](BatchDropTest& t) {
             QMimeData text;
             text.setText(QStringLiteral("09012345678"));
             t.drop(text);
         },
         {},
         true},
        {"folder", [](BatchDropTest& t) { t.dropFile(t.folder()); }, {}, true},
        {"missing file", [](BatchDropTest& t) { t.dropFile(t.folder() / "missing.txt"); }, {}, true},
        {"parent is a file",
         [](BatchDropTest& t) { t.dropFile(t.writeFile("plain.txt", "09012345678") / "inner.txt"); },
         {},
         true},
        {"line over 32767 characters",
         [&](BatchDropTest& t) {
             // The final "0" would be listed if the batch went on after the line that is too long.
             t.dropFile(t.writeFile("long.txt", "09012345678\r\nabc\r\n" + longLine + "\r\n0"));
         },
         {u"09012345678 → " + kTokai, u"abc → エラー"},
         false},
        {"line of 3 MB, refused before it is read whole",
         [](BatchDropTest& t) {
             t.dropFile(t.writeFile("huge.txt", "09012345678\r\n" + std::string(3 << 20, '1') + "\r\n0"));
         },
         {u"09012345678 → " + kTokai},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMainWindow();
        singleCheck(QStringLiteral("09012345678"));
        // Stays empty when no box opens, and an empty optional never equals the arrow, so a
        // missing warning fails here too.
        std::optional<Qt::CursorShape> pointerAtBox;
        prompts.onWarning = [&] {
            if (QApplication::overrideCursor()) pointerAtBox = QApplication::overrideCursor()->shape();
        };
        c.act(*this);
        // The hook refers to pointerAtBox, which ends with this pass of the loop, so it must not
        // survive into the next one.
        prompts.onWarning = nullptr;

        EXPECT_EQ(warningTexts(), (std::vector<std::u16string>{kFileError}));
        EXPECT_EQ(pointerAtBox, Qt::ArrowCursor);
        // The lines kept are in the list window, which stays hidden after a failure.
        EXPECT_EQ(listed(), c.kept);
        EXPECT_FALSE(list().isVisible());
        EXPECT_EQ(form->caption(), c.captionKept ? kTokai : u"");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The list is sized for the answers of the latest drop, not for all the lines it holds: the wide
// entry stays listed, yet the list shrinks to fit the narrow one.
TEST_F(BatchDropTest, SecondDropWhileOpenAppendsAndFitsItsOwnAnswers) {
    const std::u16string wide = numberFor(classify::Code::JDHKD);
    dropLines("wide.txt", wide);
    // Read before the second drop, which resizes the list.
    const int wideList = list().List1->width();
    dropLines("narrow.txt", u"abc");
    EXPECT_EQ(listed(), (Lines{wide + u" → " + std::u16string(classify::captionText(classify::Code::JDHKD)),
                               u"abc → エラー"}));
    const int narrowList = list().List1->width();
    const int narrowWindow = list().width();
    EXPECT_LT(narrowList, wideList);

    // The same as the same drop into a fresh window.
    openMainWindow();
    dropLines("narrow.txt", u"abc");
    EXPECT_EQ(list().List1->width(), narrowList);
    EXPECT_EQ(list().width(), narrowWindow);
}

TEST_F(BatchDropTest, DropAfterTheWindowWasClosedStartsAfresh) {
    // Taken from the window as built, before any drop, as the measure for the new window that the
    // second drop creates.
    const int designedHeight = list().height();
    const QRect designedList = list().List1->geometry();
    dropLines("first.txt", u"09012345678\r\nabc");
    script.thenAnswer(false);  // do not save
    list().close();
    // Closing makes the window emit discarded, on which Form1 forgets it; the next drop then finds
    // none and builds another.
    ASSERT_EQ(form->existingForm2(), nullptr);

    dropLines("second.txt", u"08012345678");
    ASSERT_EQ(listed().size(), 1U);
    // Only the number at the start is compared; which answer follows it does not matter here.
    EXPECT_EQ(listed()[0].substr(0, 11), u"08012345678");
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(list().height(), designedHeight);
    EXPECT_EQ(list().List1->y(), designedList.y());
    EXPECT_EQ(list().List1->height(), designedList.height());
}

TEST_F(BatchDropTest, EveryBatchMovesTheWindowBackToTheLeftEdgeKeepingItsTop) {
    dropLines("first.txt", u"09012345678");
    const QPoint moved = list().frameGeometry().topLeft() + QPoint(140, 60);
    list().move(moved);
    // Makes sure that the move took effect, since otherwise the checks after the second drop would
    // prove nothing.
    ASSERT_EQ(list().frameGeometry().topLeft(), moved);

    dropLines("second.txt", u"abc");
    EXPECT_EQ(list().frameGeometry().x(), form->frameGeometry().x());
    EXPECT_EQ(list().frameGeometry().y(), moved.y());
}

TEST_F(BatchDropTest, PointerShowsBusyWhileTheBatchRuns) {
    std::vector<Qt::CursorShape> pointers;
    QObject::connect(list().List1->model(), &QAbstractItemModel::rowsInserted, [&] {
        pointers.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                          : Qt::ArrowCursor);
    });
    dropLines("busy.txt", u"09012345678\r\nabc");
    // One entry for two lines: the view is told of both rows in a single insertion, and the wait
    // pointer is still up at that moment.
    EXPECT_EQ(pointers, (std::vector<Qt::CursorShape>{Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The list is sized from each caption's measured width: it must be the width
// that lblC itself takes for that caption.
TEST_F(BatchDropTest, ListWidthFollowsTheLabelWidthOfEveryCaption) {
    // Goes through every caption, so a new one is covered too, provided numberFor can find a
    // number for it.
    for (std::size_t i = 0; i < classify::kCaptionCount; ++i) {
        const auto code = static_cast<classify::Code>(i);
        const std::u16string number = numberFor(code);
        ASSERT_FALSE(number.empty()) << i;
        SCOPED_TRACE(q(classify::captionText(code)).toStdString());

        singleCheck(q(number));
        ASSERT_EQ(form->caption(), classify::captionText(code));
        // Measured on the label itself after a single check, independently of captionWidthFor,
        // which the batch uses.
        const float labelWidth = twips(form->lblC->width());
        // The sum is rounded to whole twips before the last 100 are added. A label of 600 and a
        // box of 1275 give 600 + 1275 + 50 = 1925, so the list takes 2025 twips, or 135 pixels at
        // 96 dpi.
        const float estimate = std::nearbyint(labelWidth + twips(form->txtT->width()) + 50.0F);

        // Writes over the same file each time, while the list keeps growing; that does no harm, as
        // each drop sizes the list for its own answers.
        dropLines("one.txt", number);
        EXPECT_EQ(list().List1->width(), pixels(estimate + 100.0F));
    }
}

TEST_F(BatchDropTest, SavedListHasTheCommandsBytesForTheSameFile) {
    const QString command = qEnvironmentVariable("NUMVORA_CHECK");
    // An unset variable fails the test rather than skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_FALSE(command.isEmpty()) << "NUMVORA_CHECK names the numvora-check executable";
    const fs::path input = writeFile("mixed.txt", cp932(kMixedFile));
    dropFile(input);
    ASSERT_EQ(listed(), kMixedResults);

    const fs::path chosen = folder() / "saved";
    script.thenAnswer(true).thenChoose(q(chosen.u16string()));
    list().close();
    const std::string saved = fileBytes(folder() / "saved.txt");

    QProcess check;
    check.start(command, {QStringLiteral("--encoding"), QStringLiteral("cp932"), q(input.u16string())});
    ASSERT_TRUE(check.waitForFinished(30000));
    // 1: some lines are answered "エラー"
    ASSERT_EQ(check.exitCode(), 1) << check.readAllStandardError().toStdString();
    const QByteArray printed = check.readAllStandardOutput();
    // Two empty outputs would be equal, so this is checked before the comparison.
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, printed.toStdString());
}

// A list as Notepad and every Linux editor save it: UTF-8 without a
// byte-order mark.  It reads as the same text as its code page 932 form,
// and the list saved from either is code
// page 932, byte for byte the command's output for the UTF-8 file.
TEST_F(BatchDropTest, AListInUtf8WithoutAMarkReadsAsItsText) {
    const QString command = qEnvironmentVariable("NUMVORA_CHECK");
    ASSERT_FALSE(command.isEmpty()) << "NUMVORA_CHECK names the numvora-check executable";
    const std::u16string text =
        u"０９０１２３４５６７８\r\n山田 太郎\r\n090-1234-5678\r\nｶﾌﾞｼｷｶﾞｲｼｬ\r\n０８０１９５０１２３４\r\n";
    // Apart from the two full-width numbers the lines are errors, which is why the command is
    // expected to exit with 1 below.
    const Lines results = {
        u"０９０１２３４５６７８ → " + kTokai,
        u"山田 太郎 → エラー",
        u"090-1234-5678 → エラー",
        u"ｶﾌﾞｼｷｶﾞｲｼｬ → エラー",
        u"０８０１９５０１２３４ → " +
            std::u16string(classify::captionText(classify::classifyNumber(u"08019501234").code)),
    };
    std::string utf8;
    textio::appendUtf16AsUtf8(text, utf8);
    // Index 0 is the list saved from the UTF-8 file, index 1 the one from its code page 932 form.
    std::string saved[2];
    fs::path utf8File;
    for (const bool inUtf8 : {true, false}) {
        SCOPED_TRACE(inUtf8 ? "UTF-8" : "code page 932");
        openMainWindow();
        const fs::path input = writeFile(inUtf8 ? "notepad.txt" : "cp932.txt", inUtf8 ? utf8 : cp932(text));
        if (inUtf8) utf8File = input;
        dropFile(input);
        EXPECT_EQ(listed(), results);
        const fs::path chosen = folder() / (inUtf8 ? "from-utf8" : "from-cp932");
        script.thenAnswer(true).thenChoose(q(chosen.u16string()));
        list().close();
        saved[inUtf8 ? 0 : 1] = fileBytes(chosen.string() + ".txt");
    }
    EXPECT_FALSE(saved[0].empty());
    EXPECT_EQ(saved[0], saved[1]);

    QProcess check;
    // The command is given cp932 although the file is UTF-8: it must recognise the text by itself,
    // as the drop does.
    check.start(command, {QStringLiteral("--encoding"), QStringLiteral("cp932"), q(utf8File.u16string())});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 1) << check.readAllStandardError().toStdString();
    EXPECT_EQ(saved[0], check.readAllStandardOutput().toStdString());
}

// Files that each line of which is read in the encoding it was written in:
// a UTF-8 list with one code page 932 record past the first 128 KiB (two
// exports joined), code page 932 half-width names that are also valid
// UTF-8, and European names in UTF-8.  The drop reads each as the command
// does, whatever the pieces either reads in, and saves the command's bytes.
TEST_F(BatchDropTest, MixedAndAmbiguousFilesReadAndSaveAsTheCommandDoes) {
    const QString command = qEnvironmentVariable("NUMVORA_CHECK");
    ASSERT_FALSE(command.isEmpty()) << "NUMVORA_CHECK names the numvora-check executable";
    std::string mixed;
    // Each UTF-8 line takes 42 bytes: 33 for eleven full-width digits, 1 for the blank, 6 for the
    // name and 2 for the line end. The odd record therefore starts at 6000 x 42 = 252000, well
    // past 131072.
    for (int i = 0; i < 10000; ++i) {
        textio::appendUtf16AsUtf8(i == 6000 ? u"" : u"０９０１２３４５６７８ 山田\r\n", mixed);
        if (i == 6000) mixed += cp932(u"０８０１９５０１２３４ 鈴木\r\n");
    }
    std::string european;
    textio::appendUtf16AsUtf8(u"Müller\r\nJosé\r\nZoë\r\nŁukasz\r\n", european);
    const struct {
        const char* name;
        std::string bytes;
        std::size_t line;  // from 0, of the line shown
        std::u16string shown;
        std::string message;
        int status;
    } cases[] = {
        {"mixed.txt", mixed, 6000, u"０８０１９５０１２３４ 鈴木 → エラー", ":6001: read as code page 932",
         1},
        {"names.txt", cp932(u"ﾕｷ\r\nﾏｷ\r\nﾐｶ\r\nﾏｲﾅｽ\r\n"), 3, u"ﾏｲﾅｽ → エラー", "", 1},
        // Ł has no code page 932 form: "?" in the list, and the command says so.
        {"european.txt", european, 3, u"Łukasz → エラー", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openMainWindow();
        const fs::path input = writeFile(c.name, c.bytes);
        dropFile(input);
        const Lines shown = listed();
        // Guards the index on the next line when fewer lines were listed than expected.
        ASSERT_GT(shown.size(), c.line);
        EXPECT_EQ(shown[c.line], c.shown);
        const fs::path chosen = folder() / (std::string("saved-") + c.name);
        script.thenAnswer(true).thenChoose(q(chosen.u16string()));
        list().close();
        // The extension is added even to a chosen name that already ends in .txt, so
        // saved-names.txt is found as saved-names.txt.txt.
        const std::string saved = fileBytes(chosen.string() + ".txt");

        QProcess check;
        check.start(command, {QStringLiteral("--encoding"), QStringLiteral("cp932"), q(input.u16string())});
        ASSERT_TRUE(check.waitForFinished(30000));
        const std::string err = check.readAllStandardError().toStdString();
        EXPECT_EQ(check.exitCode(), c.status) << err;
        if (c.message.empty()) {
            EXPECT_EQ(err.find("read as"), std::string::npos) << err;
        } else {
            // The whole message, ended by the line end of the platform's
            // messages (CR LF redirected on Windows).
            const std::size_t at = err.find(c.message);
            // The message is looked for from the colon on, so the spelling of the path before it
            // does not matter. The position must be valid before the line end after it is
            // examined.
            ASSERT_NE(at, std::string::npos) << err;
            EXPECT_TRUE(err.compare(at + c.message.size(), 1, "\n") == 0 ||
                        err.compare(at + c.message.size(), 2, "\r\n") == 0)
                << err;
        }
        EXPECT_FALSE(saved.empty());
        EXPECT_EQ(saved, check.readAllStandardOutput().toStdString());
    }
}

// Drags routed as the platform routes them: to the window, which hands them
// to the control under the pointer that takes drops.
struct RoutedDrag {
    bool entered = false;
    Qt::DropAction enterAction = Qt::IgnoreAction;
    bool dropped = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Sends the events to the native window, not to the widget, so Qt itself picks the receiver and
// passes over controls that take no drops. The window must have been shown, as it has no native
// handle before.
RoutedDrag dragOnto(QWidget& target, const QMimeData& data, Qt::DropActions offered) {
    QWindow* window = target.window()->windowHandle();
    const QPointF at = target.mapTo(target.window(), target.rect().center());
    QDragEnterEvent enter(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    // Sent whatever became of the drag-enter event, so that the drop's own answer is recorded as
    // well.
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return {enter.isAccepted(), enter.dropAction(), drop.isAccepted(), drop.dropAction()};
}

TEST_F(BatchDropTest, ADropIsTakenOnlyAsACopy) {
    const fs::path file = writeFile("copy.txt", "09012345678\r\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(q(file.u16string()))});
    struct Case {
        Qt::DropActions offered;
        bool taken;
    };
    // A source that offers copy, alone or beside move, is taken; one that offers only move or only
    // link is refused by acceptAsCopy, at the entry and at the drop.
    for (const Case& c : {Case{Qt::CopyAction | Qt::MoveAction, true}, Case{Qt::CopyAction, true},
                          Case{Qt::MoveAction, false}, Case{Qt::LinkAction, false}}) {
        const std::size_t before = listed().size();
        const RoutedDrag drag = dragOnto(*form->cmdE, data, c.offered);
        EXPECT_EQ(drag.entered, c.taken) << c.offered;
        EXPECT_EQ(drag.dropped, c.taken) << c.offered;
        if (c.taken) {
            EXPECT_EQ(drag.enterAction, Qt::CopyAction) << c.offered;
            EXPECT_EQ(drag.dropAction, Qt::CopyAction) << c.offered << ": never a move";
        }
        // A refused drop must not start a batch either, so the list keeps its length.
        EXPECT_EQ(listed().size(), before + (c.taken ? 1 : 0)) << c.offered;
    }
}

TEST_F(BatchDropTest, DropsOntoTheBoxTheLabelOrTheWindowDoNothing) {
    const fs::path file = writeFile("box.txt", "09012345678\r\n");
    // As a file manager drags a file: its address also as plain text.
    const QUrl url = QUrl::fromLocalFile(q(file.u16string()));
    QMimeData data;
    data.setUrls({url});
    // A line edit that takes drops would insert this text, so without it the box would have
    // nothing to refuse.
    data.setText(url.toString());
    singleCheck(QStringLiteral("09012345678"));
    for (QWidget* target : {static_cast<QWidget*>(form->txtT), static_cast<QWidget*>(form->lblC),
                            static_cast<QWidget*>(form.get())}) {
        const RoutedDrag drag = dragOnto(*target, data, Qt::CopyAction | Qt::MoveAction);
        EXPECT_FALSE(drag.entered) << target->objectName().toStdString();
        EXPECT_FALSE(drag.dropped) << target->objectName().toStdString();
        EXPECT_EQ(form->txtT->text(), QStringLiteral("09012345678"));
        // A text that did land in the box would also blank this answer through txtT_Change.
        EXPECT_EQ(form->caption(), kTokai) << "the answer stays";
        EXPECT_TRUE(listed().empty());
    }
}

// Three prompts come from the main window and three from closing the list window; the owner
// decides which window each one belongs to.
TEST_F(BatchDropTest, EveryPromptBelongsToTheWindowWhoseActionOpenedIt) {
    singleCheck(QStringLiteral("123"));           // the check's input error
    dropLines("second.txt", u"06012345678\r\n");  // the second-digit box in a batch
    dropFile(folder());                           // the file error
    // The name chosen below is "taken", so the question about replacing a file can only arise once
    // the extension has been added.
    const fs::path existing = writeFile("taken.txt", "x");
    script.thenAnswer(true).thenChoose(q((folder() / "taken").u16string())).thenAnswer(true);
    // Fetched before the close, after which Form1 no longer knows the window; from then on it
    // serves only for comparison.
    Form2* window = &list();
    window->close();

    const std::vector<PromptRecord>& records = script.records();
    // The loops and lookups below go by position, so the number of records must be right first.
    ASSERT_EQ(records.size(), 6U);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(records[i].owner, form.get()) << i;
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(records[i].owner, window) << i;
    EXPECT_EQ(records[4].kind, PromptKind::SaveDialog);
    EXPECT_EQ(records[5].kind, PromptKind::YesNo);
    // The old content "x" is replaced by the batch's one line; the single check and the failed
    // folder drop added nothing and removed nothing.
    EXPECT_EQ(fileBytes(existing), cp932(u"06012345678 → エラー\r\n"));
}

}  // namespace
}  // namespace numvora::ui
