// The save-on-close flow against real files in a temporary folder, with
// scripted prompts.  Writes are made to fail on the disk the way they fail
// for root too (a target that is a folder, a missing parent, a parent that
// is a file), and by the file system below in the ways a test cannot cause
// for real as root (a full medium, a read-only file system, a refusal of
// the save's own): the user is told, file name and reason, and offered the
// dialog again; nothing is written where it failed.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "classify/result_line.h"
#include "tests/support/file_bytes.h"
#include "textio/reserved_names.h"
#include "textio/save_refusal.h"
#include "textio/text_codec.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"
#include "ui/tests_support/result_rows.h"

namespace numvora::ui {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;
using testing_support::writeFileBytes;

// The real file system, but for the writes it is told to fail, in turn,
// and the copies of unfinished saves it is told a folder holds.
class FailingFileSystem final : public FileSystem {
public:
    std::deque<textio::WriteOutcome> failures;  // of the next writes to fail
    std::vector<fs::path> tried;
    std::map<fs::path, std::vector<fs::path>> copies;  // by folder, in place of what it holds

    bool exists(const fs::path& path) override { return real_.exists(path); }
    bool canCreateFilesIn(const fs::path& folder) override { return real_.canCreateFilesIn(folder); }
    textio::WriteOutcome write(const fs::path& path, std::string_view bytes) override {
        tried.push_back(path);
        if (!failures.empty()) {
            textio::WriteOutcome failure = std::move(failures.front());
            failures.pop_front();
            return failure;
        }
        return real_.write(path, bytes);
    }
    std::vector<fs::path> unfinishedSaveCopies(const fs::path& folder) override {
        const auto found = copies.find(folder);
        return found != copies.end() ? found->second : real_.unfinishedSaveCopies(folder);
    }

private:
    RealFileSystem real_;
};

textio::WriteOutcome failedWith(std::errc error) {
    const std::error_code code = std::make_error_code(error);
    return {false, code.message(), code};
}

class SaveFlowTest : public ::testing::Test {
protected:
    QTemporaryDir program;
    QTemporaryDir documents;
    ScriptedPrompts prompts;
    FailingFileSystem files;
    std::unique_ptr<textio::Cp932Codec> codec = textio::makeCp932Codec();
    // The second row names no answer and so gets kErrorAnswer from ResultRow. Rows only view their
    // text, so a row added by a test must point at text that lives until run() returns; literals
    // do.
    std::vector<ResultRow> lines{{u"09012345678", classify::answerOf(classify::Code::TTKI)}, {u"abc"}};

    SaveServices services() { return {prompts, files, {program.path(), documents.path()}}; }
    QString inProgram(const QString& name) const { return program.filePath(name); }
    fs::path pathInProgram(const QString& name) const { return fs::path(inProgram(name).toStdU16String()); }
    bool run() { return offerToSave(resultLinesOf(lines), services(), *codec, nullptr); }
    // Every name in the program's folder, hidden ones too.
    QStringList inProgramFolder() const {
        return QDir(program.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    std::vector<PromptKind> kinds() const {
        std::vector<PromptKind> out;
        for (const PromptRecord& r : prompts.records()) out.push_back(r.kind);
        return out;
    }
    // Runs after each test, so the script must match the prompts shown exactly: an answer left
    // over fails the test just as a prompt without one does.
    void TearDown() override {
        EXPECT_EQ(prompts.unscripted(), 0U);
        EXPECT_EQ(prompts.pending(), 0U);
    }
};

using enum PromptKind;

TEST_F(SaveFlowTest, AnEmptyListAsksNothing) {
    lines.clear();
    EXPECT_FALSE(run());
    EXPECT_TRUE(prompts.records().empty());
}

// The false answers the OkCancel question. No dialog choice is queued, because the flow must end
// before it needs one.
TEST_F(SaveFlowTest, CancelToTheQuestionEndsTheFlowWithoutADialog) {
    prompts.thenAnswer(false);
    EXPECT_FALSE(run());
    ASSERT_EQ(kinds(), std::vector<PromptKind>{OkCancel});
    EXPECT_EQ(prompts.records()[0].text, QStringLiteral("txtに保存しますか ?"));
    EXPECT_EQ(prompts.records()[0].title, QStringLiteral("Numvora Ver 2.0.2"));
    EXPECT_TRUE(QDir(program.path()).isEmpty());
}

TEST_F(SaveFlowTest, WritesEveryLineInCodePage932WithCrLf) {
    lines.push_back({u"02046312345", classify::answerOf(classify::Code::BTKY)});
    prompts.thenAnswer(true).thenChoose(inProgram("report"));
    EXPECT_TRUE(run());

    // Record 0 is the OkCancel question, so the dialog is record 1.
    const PromptRecord& dialog = prompts.records().at(1);
    EXPECT_EQ(dialog.kind, SaveDialog);
    EXPECT_EQ(dialog.folder, program.path());
    EXPECT_EQ(dialog.proposedName, QStringLiteral("carriL"));

    const std::string bytes = fileBytes(pathInProgram("report.txt"));
    // "→" is 81 A8, "エラー" 83 47 83 89 81 5B in code page 932.
    const std::string second = "abc \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n";
    ASSERT_GT(bytes.size(), second.size());
    // 11 digits, a space and the two bytes of the arrow make 14.
    EXPECT_EQ(bytes.substr(0, 14), "09012345678 \x81\xA8");
    // The first answer has no line break inside, so the first CR LF ends the first entry and the
    // second entry starts two bytes later.
    const std::size_t secondAt = bytes.find("\r\n") + 2;
    EXPECT_EQ(bytes.substr(secondAt, second.size()), second);
    // Three entries, the last one holding two lines: four lines in the file.
    std::size_t breaks = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++breaks;
    EXPECT_EQ(breaks, 4U);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "no lone line feed";
}

// The chosen name is taken as it stands, even when it already has the extension: list.txt is saved
// as list.txt.txt, and no list.txt appears.
TEST_F(SaveFlowTest, TxtIsAppendedInEveryCase) {
    prompts.thenAnswer(true).thenChoose(inProgram("list.txt"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(fs::exists(pathInProgram("list.txt.txt")));
    EXPECT_FALSE(fs::exists(pathInProgram("list.txt")));
}

TEST_F(SaveFlowTest, ReportIsNotAskedAboutWhenOnlyAFileNamedReportExists) {
    writeFileBytes(pathInProgram("report"), "keep");
    prompts.thenAnswer(true).thenChoose(inProgram("report"));
    EXPECT_TRUE(run());
    EXPECT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog}));
    EXPECT_EQ(fileBytes(pathInProgram("report")), "keep");
    EXPECT_TRUE(fs::exists(pathInProgram("report.txt")));
}

TEST_F(SaveFlowTest, OverwriteNoShowsTheDialogAgainAndYesOverwrites) {
    writeFileBytes(pathInProgram("report.txt"), "old");
    prompts.thenAnswer(true)
        .thenChoose(inProgram("report"))
        .thenAnswer(false)
        .thenChoose(inProgram("report"))
        .thenAnswer(true);
    EXPECT_TRUE(run());
    ASSERT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, YesNo, SaveDialog, YesNo}));
    const PromptRecord& question = prompts.records()[2];
    EXPECT_EQ(question.title, QStringLiteral("上書き確認"));
    EXPECT_EQ(question.text, QDir::toNativeSeparators(inProgram("report")) +
                                 QStringLiteral("は既に存在しています。\r\n上書きしますか？"));
    // The dialog starts from scratch again.
    EXPECT_EQ(prompts.records()[3].folder, program.path());
    EXPECT_EQ(prompts.records()[3].proposedName, QStringLiteral("carriL"));
    EXPECT_NE(fileBytes(pathInProgram("report.txt")), "old");
}

TEST_F(SaveFlowTest, CancellingTheDialogAfterOverwriteNoWritesNothing) {
    writeFileBytes(pathInProgram("report.txt"), "old");
    prompts.thenAnswer(true).thenChoose(inProgram("report")).thenAnswer(false).thenCancelDialog();
    EXPECT_FALSE(run());
    EXPECT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, YesNo, SaveDialog}));
    EXPECT_EQ(fileBytes(pathInProgram("report.txt")), "old");
}

TEST_F(SaveFlowTest, AFailedSaveIsSaidWithItsReasonAndTheDialogOffersASecondChoice) {
    lines = {{u"09012345678", classify::answerOf(classify::Code::K)}, {u"abc"}};
    QDir(program.path()).mkdir(QStringLiteral("folder.txt"));
    writeFileBytes(pathInProgram("file"), "x");
    // How the failure is made: by the disk itself, or by the file system
    // below the flow, which fails the first write with what a platform gives.
    enum class Made { OnTheDisk, ByTheFileSystem };
    struct Case {
        QString chosen;
        Made made;
        textio::WriteOutcome failure;  // ByTheFileSystem: what the first write returns
        bool exists;                   // whether the overwrite question comes first
        QString said;
    };
    // A name Windows keeps for a device: refused by the real save of Windows;
    // elsewhere such a name is a plain file, so the refusal is made as Windows
    // gives it.
#ifdef _WIN32
    const Made deviceNameRefusal = Made::OnTheDisk;
#else
    const Made deviceNameRefusal = Made::ByTheFileSystem;
#endif
    const textio::WriteOutcome refusedByWindows{false, "refused", textio::reservedByWindowsError()};
    const QString deviceName = QStringLiteral("この名前はWindowsが機器のために予約しているため使えません。");
    // A write that fails with an error of the system.
    const auto failedBecause = [](std::errc error, QString said) {
        return Case{"list", Made::ByTheFileSystem, failedWith(error), false, std::move(said)};
    };
    // The reasons a save meets in practice are the program's own Japanese
    // words; any other reason is as the system gives it.
    const Case cases[] = {
        {"folder", Made::OnTheDisk, {}, true, QStringLiteral("同じ名前のフォルダーがあります。")},
        {"missing/list", Made::OnTheDisk, {}, false, QStringLiteral("保存先のフォルダーがありません。")},
        {"file/list",
         Made::OnTheDisk,
         {},
         false,
         QStringLiteral("保存先のフォルダーの途中にフォルダーでないものがあります。")},
        failedBecause(std::errc::no_space_on_device, QStringLiteral("ディスクの空き領域が足りません。")),
        failedBecause(std::errc::read_only_file_system,
                      QStringLiteral("読み取り専用のファイルシステムです。")),
        failedBecause(std::errc::permission_denied, QStringLiteral("書き込む権限がありません。")),
        failedBecause(std::errc::is_a_directory, QStringLiteral("同じ名前のフォルダーがあります。")),
        failedBecause(std::errc::filename_too_long, QStringLiteral("ファイル名が長すぎます。")),
        failedBecause(std::errc::too_many_links, QStringLiteral("リンクが多すぎます。")),
        failedBecause(std::errc::io_error,
                      QString::fromStdString(std::make_error_code(std::errc::io_error).message())),
        // The save's own refusals.
        {"list",
         Made::ByTheFileSystem,
         {false, "planted", textio::SaveRefusal::LinkPlantedByAnotherUser},
         false,
         QStringLiteral("共有フォルダーにあるほかのユーザーのシンボリックリンクの先には保存しません。")},
        {"list",
         Made::ByTheFileSystem,
         {false, "held", textio::SaveRefusal::HeldByAnotherSave},
         false,
         QStringLiteral("ほかの保存がこのファイルに書き込んでいます。")},
        // A Windows error's message is the system's own, in its language.
        {"list",
         Made::ByTheFileSystem,
         {false, "プロセスはファイルにアクセスできません。別のプロセスが使用中です。",
          std::error_code(32, std::system_category())},
         false,
         QStringLiteral("プロセスはファイルにアクセスできません。別のプロセスが使用中です。")},
        {"CON", deviceNameRefusal, refusedByWindows, false, deviceName},
        {"NUL", deviceNameRefusal, refusedByWindows, false, deviceName},
        {"aux.txt", deviceNameRefusal, refusedByWindows, false, deviceName},
        {"Com1", deviceNameRefusal, refusedByWindows, false, deviceName},
        {"lpt9 ", deviceNameRefusal, refusedByWindows, false, deviceName},
    };
    for (const Case& c : cases) {
        const QString chosen = inProgram(c.chosen);
        SCOPED_TRACE(chosen.toStdString() + ": " + c.said.toStdString());
        prompts.clearRecords();
        files.tried.clear();
        files.failures.clear();
        if (c.made == Made::ByTheFileSystem) files.failures = {c.failure};
        prompts.thenAnswer(true).thenChoose(chosen);
        if (c.exists) prompts.thenAnswer(true);
        prompts.thenChoose(inProgram("good"));
        EXPECT_TRUE(run());

        const std::vector<PromptKind> expected =
            c.exists ? std::vector<PromptKind>{OkCancel, SaveDialog, YesNo, Warning, SaveDialog}
                     : std::vector<PromptKind>{OkCancel, SaveDialog, Warning, SaveDialog};
        ASSERT_EQ(kinds(), expected);
        const PromptRecord& warning = prompts.records()[expected.size() - 2];
        EXPECT_EQ(warning.title, QStringLiteral("Numvora Ver 2.0.2"));
        EXPECT_EQ(warning.text, QStringLiteral("保存できませんでした。\r\n") +
                                    QDir::toNativeSeparators(chosen + QStringLiteral(".txt")) +
                                    QStringLiteral("\r\n") + c.said)
            << "the name as the system writes names";
        EXPECT_EQ(files.tried, (std::vector<fs::path>{pathInProgram(c.chosen + QStringLiteral(".txt")),
                                                      pathInProgram(QStringLiteral("good.txt"))}));
        // Nothing where the write failed, not even a temporary file: only
        // what the test made and the second choice, byte for byte.
        EXPECT_EQ(inProgramFolder(), (QStringList{QStringLiteral("file"), QStringLiteral("folder.txt"),
                                                  QStringLiteral("good.txt")}));
        EXPECT_EQ(fileBytes(pathInProgram("good.txt")),
                  "09012345678 \x81\xA8 KDDI\r\nabc \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n");
        fs::remove(pathInProgram("good.txt"));
    }
}

TEST_F(SaveFlowTest, FailingAgainAndAgainStillAsksUntilTheUserGivesUp) {
    files.failures = {failedWith(std::errc::no_space_on_device), failedWith(std::errc::no_space_on_device)};
    prompts.thenAnswer(true).thenChoose(inProgram("a")).thenChoose(inProgram("b")).thenCancelDialog();
    EXPECT_FALSE(run());
    // Each failure is said before the dialog returns; only the user's own
    // cancelling ends the flow without a file.
    EXPECT_EQ(kinds(),
              (std::vector<PromptKind>{OkCancel, SaveDialog, Warning, SaveDialog, Warning, SaveDialog}));
    EXPECT_TRUE(inProgramFolder().isEmpty());
}

TEST_F(SaveFlowTest, ACopyThatAnUnfinishedSaveLeftIsNamedWhetherOrNotTheSaveWorks) {
    // The copy of the old list that a killed save kept beside the file: the
    // user is told where it is, once per write, before the write's own news.
    const QString copy = inProgram(".numvora-0000000000001234.old");
    textio::WriteOutcome failedWithCopy = failedWith(std::errc::no_space_on_device);
    failedWithCopy.earlierCopy = pathInProgram(".numvora-0000000000001234.old");
    files.failures = {failedWithCopy};
    prompts.thenAnswer(true)
        .thenChoose(inProgram("list"))
        .thenChoose(documents.filePath(QStringLiteral("list")));
    EXPECT_TRUE(run());
    ASSERT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, Warning, Warning, SaveDialog}));
    EXPECT_EQ(prompts.records()[2].text,
              kEarlierCopyKept + QStringLiteral("\r\n") + QDir::toNativeSeparators(copy));
    EXPECT_TRUE(prompts.records()[3].text.startsWith(kSaveFailed));
}

TEST_F(SaveFlowTest, AtStartTheCopiesThatUnfinishedSavesLeftAreNamed) {
    sayWhereUnfinishedSavesLeftCopies(services(), nullptr);
    EXPECT_TRUE(prompts.records().empty()) << "nothing is said when there is nothing to find";

    const QString inPrograms = inProgram(".numvora-0000000000001234.old");
    const QString inDocuments = documents.filePath(QStringLiteral(".numvora-0000000000005678.old"));
    files.copies[fs::path(program.path().toStdU16String())] = {fs::path(inPrograms.toStdU16String())};
    files.copies[fs::path(documents.path().toStdU16String())] = {fs::path(inDocuments.toStdU16String())};
    sayWhereUnfinishedSavesLeftCopies(services(), nullptr);
    ASSERT_EQ(prompts.records().size(), 1U);
    EXPECT_EQ(prompts.records()[0].kind, Warning);
    EXPECT_EQ(prompts.records()[0].title, kMessageBoxTitle);
    EXPECT_EQ(prompts.records()[0].text, kEarlierCopyKept + QStringLiteral("\r\n") +
                                             QDir::toNativeSeparators(inPrograms) + QStringLiteral("\r\n") +
                                             QDir::toNativeSeparators(inDocuments));
}

TEST_F(SaveFlowTest, CharactersThatCodePage932CannotHoldAreSavedAsQuestionMarksAndSaid) {
    // A broken byte of a dropped file reads as U+FFFD; an emoji can come from a UTF-8 file.
    lines.push_back({u"\U0001F600"});
    lines.push_back({u"09\uFFFD12345678"});
    prompts.thenAnswer(true).thenChoose(inProgram("list"));
    EXPECT_TRUE(run());
    ASSERT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, Warning}));
    const PromptRecord& warning = prompts.records()[2];
    EXPECT_EQ(warning.title, QStringLiteral("Numvora Ver 2.0.2"));
    EXPECT_EQ(
        warning.text,
        QStringLiteral("コードページ932で書けない文字を「?」に置き換えて保存しました。\r\n") +
            QDir::toNativeSeparators(inProgram("list.txt")) +
            QStringLiteral("\r\n3 行目の文字 U+1F600 はコードページ932で書けません（全部で 2 文字）。"));

    std::string expected;
    for (const ResultRow& row : {lines[0], lines[1]}) {
        // encode adds to the end of expected, which is why both rows can share one string. No
        // value returned means that each character could be encoded.
        ASSERT_FALSE(codec->encode(classify::resultLine(row.line, classify::answerText(row.answer)), expected)
                         .has_value());
        expected += "\r\n";
    }
    std::string tail;
    ASSERT_FALSE(codec->encode(u" → エラー", tail).has_value());
    // The emoji is two UTF-16 units but becomes one question mark, so the third entry is "?" and
    // the tail. In the fourth only U+FFFD changes, giving 09?12345678 and the same tail.
    expected += "?" + tail + "\r\n" + "09?12345678" + tail + "\r\n";
    EXPECT_EQ(fileBytes(pathInProgram("list.txt")), expected);
}

// A list typed or pasted on a Mac or Linux machine: its wave dash, minus
// signs and the like are saved as code page 932's own characters, with no
// warning.
TEST_F(SaveFlowTest, WhatOtherSystemsTypeIsSavedAsCodePage932sOwnCharacter) {
    lines = {{u"\u5C71\u7530\u301C\u2212\u2016\u2014\u00A2\u00A3\u00AC"}, {u"090\u22121234\u22125678"}};
    prompts.thenAnswer(true).thenChoose(inProgram("list"));
    EXPECT_TRUE(run());
    EXPECT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog}));
    const std::string error = " \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n";  // " → エラー"
    EXPECT_EQ(fileBytes(pathInProgram("list.txt")),
              "\x8E\x52\x93\x63\x81\x60\x81\x7C\x81\x61\x81\x5C\x81\x91\x81\x92\x81\xCA" + error +
                  "090\x81\x7C"
                  "1234\x81\x7C"
                  "5678" +
                  error);
}

TEST_F(SaveFlowTest, TheDialogOpensInDocumentsWhenTheProgramFolderIsClosed) {
    writeFileBytes(pathInProgram("file"), "x");
    const struct {
        const char* why;
        QString folder;
    } cases[] = {{"parent is a file", inProgram("file/bin")}, {"missing", inProgram("gone")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        prompts.clearRecords();
        prompts.thenAnswer(true).thenChoose(documents.filePath(QStringLiteral("carriL")));
        EXPECT_TRUE(offerToSave(resultLinesOf(lines), {prompts, files, {c.folder, documents.path()}}, *codec,
                                nullptr));
        const PromptRecord& dialog = prompts.records().at(1);
        EXPECT_EQ(dialog.folder, documents.path());
        EXPECT_EQ(dialog.proposedName, QStringLiteral("carriL"));
        const fs::path saved(documents.filePath(QStringLiteral("carriL.txt")).toStdU16String());
        EXPECT_TRUE(fs::exists(saved));
        fs::remove(saved);
    }
}

}  // namespace
}  // namespace numvora::ui
