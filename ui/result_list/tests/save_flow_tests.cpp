// The save-on-close flow against real files in a temporary folder, with
// scripted prompts.  Writes are made to fail the way they fail for root too:
// a target that is a folder, a missing parent, a parent that is a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "classify/result_line.h"
#include "tests/support/file_bytes.h"
#include "textio/reserved_names.h"
#include "textio/text_codec.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"
#include "ui/tests_support/result_rows.h"

namespace numvora::ui {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class SaveFlowTest : public ::testing::Test {
protected:
    QTemporaryDir program;
    QTemporaryDir documents;
    ScriptedPrompts prompts;
    RealFileSystem files;
    std::unique_ptr<textio::Cp932Codec> codec = textio::makeCp932Codec();
    std::vector<ResultRow> lines{{u"09012345678", classify::answerOf(classify::Code::TTKI)}, {u"abc"}};

    SaveServices services() { return {prompts, files, {program.path(), documents.path()}}; }
    QString inProgram(const QString& name) const { return program.filePath(name); }
    fs::path pathInProgram(const QString& name) const { return fs::path(inProgram(name).toStdU16String()); }
    bool run() { return offerToSave(resultLinesOf(lines), services(), *codec, nullptr); }

    std::vector<PromptKind> kinds() const {
        std::vector<PromptKind> out;
        for (const PromptRecord& r : prompts.records()) out.push_back(r.kind);
        return out;
    }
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

    const PromptRecord& dialog = prompts.records().at(1);
    EXPECT_EQ(dialog.kind, SaveDialog);
    EXPECT_EQ(dialog.folder, program.path());
    EXPECT_EQ(dialog.proposedName, QStringLiteral("carriL"));

    const std::string bytes = fileBytes(pathInProgram("report.txt"));
    // "→" is 81 A8, "エラー" 83 47 83 89 81 5B in code page 932.
    const std::string second = "abc \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n";
    ASSERT_GT(bytes.size(), second.size());
    EXPECT_EQ(bytes.substr(0, 14), "09012345678 \x81\xA8");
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

TEST_F(SaveFlowTest, TxtIsAppendedInEveryCase) {
    prompts.thenAnswer(true).thenChoose(inProgram("list.txt"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(fs::exists(pathInProgram("list.txt.txt")));
    EXPECT_FALSE(fs::exists(pathInProgram("list.txt")));
}

TEST_F(SaveFlowTest, ReportIsNotAskedAboutWhenOnlyAFileNamedReportExists) {
    writeBytes(pathInProgram("report"), "keep");
    prompts.thenAnswer(true).thenChoose(inProgram("report"));
    EXPECT_TRUE(run());
    EXPECT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog}));
    EXPECT_EQ(fileBytes(pathInProgram("report")), "keep");
    EXPECT_TRUE(fs::exists(pathInProgram("report.txt")));
}

TEST_F(SaveFlowTest, OverwriteNoShowsTheDialogAgainAndYesOverwrites) {
    writeBytes(pathInProgram("report.txt"), "old");
    prompts.thenAnswer(true)
        .thenChoose(inProgram("report"))
        .thenAnswer(false)
        .thenChoose(inProgram("report"))
        .thenAnswer(true);
    EXPECT_TRUE(run());
    EXPECT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, YesNo, SaveDialog, YesNo}));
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
    writeBytes(pathInProgram("report.txt"), "old");
    prompts.thenAnswer(true).thenChoose(inProgram("report")).thenAnswer(false).thenCancelDialog();
    EXPECT_FALSE(run());
    EXPECT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, YesNo, SaveDialog}));
    EXPECT_EQ(fileBytes(pathInProgram("report.txt")), "old");
}

TEST_F(SaveFlowTest, AFailedWriteIsReportedAndTheDialogOffersASecondChoice) {
    QDir(program.path()).mkdir(QStringLiteral("folder.txt"));
    writeBytes(pathInProgram("file"), "x");
    struct Case {
        const char* why;
        QString chosen;
        bool exists;  // whether the overwrite question comes first
        QString reason;
    };
    const Case cases[] = {
        {"target is a folder", inProgram("folder"), true, QStringLiteral("同じ名前のフォルダーがあります。")},
        {"missing parent", inProgram("missing/list"), false,
         QStringLiteral("保存先のフォルダーがありません。")},
        {"parent is a file", inProgram("file/list"), false,
         QStringLiteral("保存先のフォルダーの途中にフォルダーでないものがあります。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        prompts.clearRecords();
        prompts.thenAnswer(true).thenChoose(c.chosen);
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
                                    QDir::toNativeSeparators(c.chosen + QStringLiteral(".txt")) +
                                    QStringLiteral("\r\n") + c.reason);
        EXPECT_TRUE(fs::exists(pathInProgram("good.txt")));
        fs::remove(pathInProgram("good.txt"));
    }
}

#ifndef _WIN32
// The real save of Windows refuses a device's name; elsewhere such a name is
// a plain file, so the refusal is scripted here as Windows gives it.
class WindowsDeviceNamesRefused final : public FileSystem {
public:
    bool exists(const fs::path& path) override { return real_.exists(path); }
    bool canCreateFilesIn(const fs::path& folder) override { return real_.canCreateFilesIn(folder); }
    textio::WriteOutcome write(const fs::path& path, std::string_view bytes) override {
        if (textio::isReservedByWindows(path.filename().u16string()))
            return {false, "refused", textio::reservedByWindowsError()};
        return real_.write(path, bytes);
    }
    std::vector<fs::path> unfinishedSaveCopies(const fs::path& folder) override {
        return real_.unfinishedSaveCopies(folder);
    }

private:
    RealFileSystem real_;
};
#endif

TEST_F(SaveFlowTest, ANameWindowsKeepsForADeviceIsSaidToBeSoAndTheDialogOffersASecondChoice) {
#ifdef _WIN32
    RealFileSystem& fileSystem = files;
#else
    WindowsDeviceNamesRefused fileSystem;
#endif
    for (const char* name : {"CON", "NUL", "aux.txt", "Com1", "lpt9 "}) {
        SCOPED_TRACE(name);
        const QString chosen = inProgram(QString::fromLatin1(name));
        prompts.clearRecords();
        prompts.thenAnswer(true).thenChoose(chosen).thenChoose(inProgram("good"));
        EXPECT_TRUE(offerToSave(resultLinesOf(lines),
                                {prompts, fileSystem, {program.path(), documents.path()}}, *codec, nullptr));
        ASSERT_EQ(kinds(), (std::vector<PromptKind>{OkCancel, SaveDialog, Warning, SaveDialog}));
        const PromptRecord& warning = prompts.records()[2];
        EXPECT_EQ(warning.title, QStringLiteral("Numvora Ver 2.0.2"));
        EXPECT_EQ(warning.text,
                  QStringLiteral("保存できませんでした。\r\n") +
                      QDir::toNativeSeparators(chosen + QStringLiteral(".txt")) +
                      QStringLiteral("\r\nこの名前はWindowsが機器のために予約しているため使えません。"));
        EXPECT_EQ(QDir(program.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("good.txt")});
        fs::remove(pathInProgram("good.txt"));
    }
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
        ASSERT_FALSE(codec->encode(classify::resultLine(row.line, classify::answerText(row.answer)), expected)
                         .has_value());
        expected += "\r\n";
    }
    std::string tail;
    ASSERT_FALSE(codec->encode(u" → エラー", tail).has_value());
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
    writeBytes(pathInProgram("file"), "x");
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
