// The save-on-close flow when the file system fails in ways a test cannot
// cause for real as root (a full medium, a read-only folder, a rename that
// fails after the temporary file was written): simulated through the
// program's own file-system interface.  The user is told, file name and
// reason, and offered the dialog again; nothing is written where it failed.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QDir>

#include "textio/save_refusal.h"
#include "textio/text_codec.h"
#include "ui/prompts/scripted_prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/save_flow.h"
#include "ui/tests_support/result_rows.h"

namespace numvora::ui {
namespace {

namespace fs = std::filesystem;

// Fails the writes it is told to, in turn; keeps what the others write.
class FailingFileSystem final : public FileSystem {
public:
    std::deque<textio::WriteOutcome> failures;  // of the next writes to fail
    std::map<fs::path, std::string> written;
    std::vector<fs::path> tried;

    bool exists(const fs::path& path) override { return written.contains(path); }
    bool canCreateFilesIn(const fs::path&) override { return true; }
    textio::WriteOutcome write(const fs::path& path, std::string_view bytes) override {
        tried.push_back(path);
        if (!failures.empty()) {
            textio::WriteOutcome failure = std::move(failures.front());
            failures.pop_front();
            return failure;
        }
        written[path] = std::string(bytes);
        return {true, {}, {}};
    }
    std::map<fs::path, std::vector<fs::path>> copies;  // by folder
    std::vector<fs::path> unfinishedSaveCopies(const fs::path& folder) override {
        const auto found = copies.find(folder);
        return found != copies.end() ? found->second : std::vector<fs::path>{};
    }
};

class SaveFlowSeam : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    FailingFileSystem files;
    std::unique_ptr<textio::Cp932Codec> codec = textio::makeCp932Codec();
    const std::vector<ResultRow> lines{{u"09012345678", classify::answerOf(classify::Code::K)}, {u"abc"}};
    bool run() {
        return offerToSave(resultLinesOf(lines), {prompts, files, {"/program", "/documents"}}, *codec,
                           nullptr);
    }
    void TearDown() override { EXPECT_EQ(prompts.unscripted(), 0U); }
};

using enum PromptKind;

textio::WriteOutcome failedWith(std::errc error) {
    const std::error_code code = std::make_error_code(error);
    return {false, code.message(), code};
}

TEST_F(SaveFlowSeam, AFailedWriteIsSaidWithItsReasonAndTheDialogComesAgain) {
    struct Case {
        textio::WriteOutcome failure;
        QString said;
    };
    // The reasons a save meets in practice are the program's own Japanese
    // words; any other reason is as the system gives it.
    const Case cases[] = {
        {failedWith(std::errc::no_space_on_device), QStringLiteral("ディスクの空き領域が足りません。")},
        {failedWith(std::errc::read_only_file_system),
         QStringLiteral("読み取り専用のファイルシステムです。")},
        {failedWith(std::errc::permission_denied), QStringLiteral("書き込む権限がありません。")},
        {failedWith(std::errc::is_a_directory), QStringLiteral("同じ名前のフォルダーがあります。")},
        {failedWith(std::errc::filename_too_long), QStringLiteral("ファイル名が長すぎます。")},
        {failedWith(std::errc::too_many_links), QStringLiteral("リンクが多すぎます。")},
        {failedWith(std::errc::io_error),
         QString::fromStdString(std::make_error_code(std::errc::io_error).message())},
        // The save's own refusals.
        {{false, "planted", textio::SaveRefusal::LinkPlantedByAnotherUser},
         QStringLiteral("共有フォルダーにあるほかのユーザーのシンボリックリンクの先には保存しません。")},
        {{false, "held", textio::SaveRefusal::HeldByAnotherSave},
         QStringLiteral("ほかの保存がこのファイルに書き込んでいます。")},
        // A Windows error's message is the system's own, in its language.
        {{false, "プロセスはファイルにアクセスできません。別のプロセスが使用中です。",
          std::error_code(32, std::system_category())},
         QStringLiteral("プロセスはファイルにアクセスできません。別のプロセスが使用中です。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.reason);
        prompts.clearRecords();
        files = FailingFileSystem{};
        files.failures = {c.failure};
        prompts.thenAnswer(true).thenChoose("/program/list").thenChoose("/documents/list");
        EXPECT_TRUE(run());

        std::vector<PromptKind> kinds;
        for (const PromptRecord& r : prompts.records()) kinds.push_back(r.kind);
        ASSERT_EQ(kinds, (std::vector<PromptKind>{OkCancel, SaveDialog, Warning, SaveDialog}));
        EXPECT_EQ(prompts.records()[2].text,
                  QStringLiteral("保存できませんでした。\r\n") +
                      QDir::toNativeSeparators(QStringLiteral("/program/list.txt")) + QStringLiteral("\r\n") +
                      c.said)
            << "the name as the system writes names";
        EXPECT_EQ(files.tried, (std::vector<fs::path>{"/program/list.txt", "/documents/list.txt"}));
        EXPECT_FALSE(files.written.contains("/program/list.txt"));
        EXPECT_EQ(files.written.at("/documents/list.txt"),
                  "09012345678 \x81\xA8 KDDI\r\nabc \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n");
    }
}

TEST_F(SaveFlowSeam, FailingAgainAndAgainStillAsksUntilTheUserGivesUp) {
    files.failures = {failedWith(std::errc::no_space_on_device), failedWith(std::errc::no_space_on_device)};
    prompts.thenAnswer(true).thenChoose("/program/a").thenChoose("/program/b").thenCancelDialog();
    EXPECT_FALSE(run());
    std::vector<PromptKind> kinds;
    for (const PromptRecord& r : prompts.records()) kinds.push_back(r.kind);
    // Each failure is said before the dialog returns; only the user's own
    // cancelling ends the flow without a file.
    EXPECT_EQ(kinds,
              (std::vector<PromptKind>{OkCancel, SaveDialog, Warning, SaveDialog, Warning, SaveDialog}));
    EXPECT_TRUE(files.written.empty());
}

TEST_F(SaveFlowSeam, ACopyThatAnUnfinishedSaveLeftIsNamedWhetherOrNotTheSaveWorks) {
    // The copy of the old list that a killed save kept beside the file: the
    // user is told where it is, once per write, before the write's own news.
    const fs::path copy = "/program/.numvora-0000000000001234.old";
    textio::WriteOutcome failedWithCopy = failedWith(std::errc::no_space_on_device);
    failedWithCopy.earlierCopy = copy;
    files.failures = {failedWithCopy};
    prompts.thenAnswer(true).thenChoose("/program/list").thenChoose("/documents/list");
    EXPECT_TRUE(run());
    std::vector<PromptKind> kinds;
    for (const PromptRecord& r : prompts.records()) kinds.push_back(r.kind);
    ASSERT_EQ(kinds, (std::vector<PromptKind>{OkCancel, SaveDialog, Warning, Warning, SaveDialog}));
    EXPECT_EQ(prompts.records()[2].text,
              kEarlierCopyKept + QStringLiteral("\r\n") +
                  QDir::toNativeSeparators(QStringLiteral("/program/.numvora-0000000000001234.old")));
    EXPECT_TRUE(prompts.records()[3].text.startsWith(kSaveFailed));
}

TEST_F(SaveFlowSeam, AtStartTheCopiesThatUnfinishedSavesLeftAreNamed) {
    const SaveServices services{prompts, files, {"/program", "/documents"}};
    sayWhereUnfinishedSavesLeftCopies(services, nullptr);
    EXPECT_TRUE(prompts.records().empty()) << "nothing is said when there is nothing to find";

    files.copies["/program"] = {"/program/.numvora-0000000000001234.old"};
    files.copies["/documents"] = {"/documents/.numvora-0000000000005678.old"};
    sayWhereUnfinishedSavesLeftCopies(services, nullptr);
    ASSERT_EQ(prompts.records().size(), 1U);
    EXPECT_EQ(prompts.records()[0].kind, Warning);
    EXPECT_EQ(prompts.records()[0].title, kMessageBoxTitle);
    EXPECT_EQ(prompts.records()[0].text,
              kEarlierCopyKept + QStringLiteral("\r\n") +
                  QDir::toNativeSeparators(QStringLiteral("/program/.numvora-0000000000001234.old")) +
                  QStringLiteral("\r\n") +
                  QDir::toNativeSeparators(QStringLiteral("/documents/.numvora-0000000000005678.old")));
}

}  // namespace
}  // namespace numvora::ui
