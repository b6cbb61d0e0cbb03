/*
 * Asks whether to save the result list, encodes it once, then loops from the file dialog through
 * the overwrite question to the write until a file is written or the dialog is cancelled.
 * Questions and warnings go through services.prompts and disk access through services.fileSystem,
 * so the flow can run on fakes. A failed write is put into words and leads back to the dialog with
 * the same bytes. A separate entry point looks for copies left by unfinished saves and reports
 * them with the same message that a save uses.
 */
#include "ui/result_list/save_flow.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "textio/atomic_write.h"
#include "textio/message_words.h"
#include "textio/record_bytes.h"
#include "textio/reserved_names.h"
#include "textio/save_refusal.h"

namespace numvora::ui {

namespace {

std::filesystem::path toPath(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

QString overwriteQuestion(const QString& chosenName) {
    return QDir::toNativeSeparators(chosenName) +
           QStringLiteral("は既に存在しています。\r\n上書きしますか？");
}

// The reasons a save meets in practice, in the program's own words; any
// other as the system gives it.  On Windows the reason is already the
// system's own message, in the system's language.
QString failureReason(const textio::WriteOutcome& written) {
    // The program's own refusals are compared as whole error codes, category included, before the
    // number is looked at: a bare value means nothing without its category.
    if (written.error == textio::SaveRefusal::LinkPlantedByAnotherUser)
        return QStringLiteral("共有フォルダーにあるほかのユーザーのシンボリックリンクの先には保存しません。");
    if (written.error == textio::SaveRefusal::HeldByAnotherSave)
        return QStringLiteral("ほかの保存がこのファイルに書き込んでいます。");
    if (written.error == textio::reservedByWindowsError())
        return QStringLiteral("この名前はWindowsが機器のために予約しているため使えません。");
    // Only generic-category values can be read as std::errc; a number from another category could
    // coincide with one of these and give a false reason, so it falls through to written.reason.
    if (written.error.category() == std::generic_category()) {
#ifdef EDQUOT
        // EDQUOT has no std::errc enumerator, so it is tested by value ahead of the switch, and
        // only where the platform defines it.
        if (written.error.value() == EDQUOT)
            return QStringLiteral("ディスクの使用量が割り当ての上限を超えています。");
#endif
        switch (static_cast<std::errc>(written.error.value())) {
            case std::errc::no_space_on_device: return QStringLiteral("ディスクの空き領域が足りません。");
            case std::errc::file_too_large: return QStringLiteral("ファイルが大きすぎます。");
            case std::errc::permission_denied:
            case std::errc::operation_not_permitted: return QStringLiteral("書き込む権限がありません。");
            case std::errc::read_only_file_system:
                return QStringLiteral("読み取り専用のファイルシステムです。");
            case std::errc::is_a_directory: return QStringLiteral("同じ名前のフォルダーがあります。");
            case std::errc::no_such_file_or_directory:
                return QStringLiteral("保存先のフォルダーがありません。");
            case std::errc::not_a_directory:
                return QStringLiteral("保存先のフォルダーの途中にフォルダーでないものがあります。");
            case std::errc::filename_too_long: return QStringLiteral("ファイル名が長すぎます。");
            case std::errc::too_many_links: return QStringLiteral("リンクが多すぎます。");
            case std::errc::too_many_symbolic_link_levels:
                return QStringLiteral("シンボリックリンクが多すぎるか、循環しています。");
            default: break;
        }
    }
    return QString::fromStdString(written.reason);
}

QString failureMessage(const QString& target, const textio::WriteOutcome& written) {
    return kSaveFailed + QStringLiteral("\r\n") + QDir::toNativeSeparators(target) + QStringLiteral("\r\n") +
           failureReason(written);
}

QString replacementMessage(const QString& target, const textio::ReplacedCharacters& replaced) {
    return kSavedWithReplacements + QStringLiteral("\r\n") + QDir::toNativeSeparators(target) +
           QStringLiteral("\r\n") +
           QStringLiteral("%1 行目の文字 %2 はコードページ932で書けません（全部で %3 文字）。")
               .arg(replaced.line)
               .arg(QString::fromStdString(textio::codePointName(replaced.character)))
               .arg(replaced.count);
}

// One warning lists the copies, one path a line under the heading. Both callers pass at least one,
// so the heading does not stand alone.
void sayWhereCopiesAre(const std::vector<std::filesystem::path>& copies, const SaveServices& services,
                       QWidget* owner) {
    QString message = kEarlierCopyKept;
    for (const std::filesystem::path& copy : copies)
        message +=
            QStringLiteral("\r\n") + QDir::toNativeSeparators(QString::fromStdU16String(copy.u16string()));
    services.prompts.warning(owner, message, kMessageBoxTitle);
}

}  // namespace

void sayWhereUnfinishedSavesLeftCopies(const SaveServices& services, QWidget* owner) {
    std::vector<std::filesystem::path> copies =
        services.fileSystem.unfinishedSaveCopies(toPath(services.folders.programFolder));
    // When both folders are the same, a second search would list the same copies twice.
    if (services.folders.documentsFolder != services.folders.programFolder) {
        for (std::filesystem::path& copy :
             services.fileSystem.unfinishedSaveCopies(toPath(services.folders.documentsFolder)))
            copies.push_back(std::move(copy));
    }
    if (!copies.empty()) sayWhereCopiesAre(copies, services, owner);
}

SaveFolders SaveFolders::forThisProgram() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A fresh account may have no documents folder yet.
    if (documents.isEmpty() || !QDir(documents).exists()) documents = QDir::homePath();
    return {QCoreApplication::applicationDirPath(), documents};
}

bool offerToSave(const ResultLines& lines, const SaveServices& services, textio::Cp932Codec& codec,
                 QWidget* owner) {
    if (lines.empty()) return false;
    if (!services.prompts.askOkCancel(owner, kSaveQuestion, kMessageBoxTitle)) return false;

    // A character that code page 932 cannot hold is written as "?" (and the
    // user told so) rather than making the whole list unsavable.
    std::string bytes;
    // Encoded once ahead of the loop, since the lines do not change between attempts; the
    // replacement count is kept for the message after a successful write.
    const textio::ReplacedCharacters replaced = lines.encodeCp932(codec, bytes);

    for (;;) {
        // An installed program's folder is usually closed to the user.
        const QString folder = services.fileSystem.canCreateFilesIn(toPath(services.folders.programFolder))
                                   ? services.folders.programFolder
                                   : services.folders.documentsFolder;
        const std::optional<QString> chosen =
            services.prompts.chooseSaveFile(owner, folder, kProposedFileName);
        if (!chosen) return false;

        // ".txt" is added whatever the chosen name ends in.
        const QString target = *chosen + QStringLiteral(".txt");
        // The test is on the name that will be written, suffix included: choosing "list" looks for
        // "list.txt", and choosing "list.txt" looks for "list.txt.txt". Answering no goes back to
        // the dialog, not out of the flow.
        if (services.fileSystem.exists(toPath(target)) &&
            !services.prompts.askYesNo(owner, overwriteQuestion(*chosen), kOverwriteTitle)) {
            continue;
        }

        const textio::WriteOutcome written = services.fileSystem.write(toPath(target), bytes);
        // Reported before the result is looked at, so the user learns of the earlier copy even
        // when this write fails.
        if (!written.earlierCopy.empty()) sayWhereCopiesAre({written.earlierCopy}, services, owner);
        if (written.ok) {
            // Replaced characters do not make the save a failure: the file is written, so the user
            // is told and the result is still true.
            if (replaced.count > 0)
                services.prompts.warning(owner, replacementMessage(target, replaced), kMessageBoxTitle);
            return true;
        }
        // Never lose the list in silence: say why, and offer the dialog again.
        services.prompts.warning(owner, failureMessage(target, written), kMessageBoxTitle);
    }
}

}  // namespace numvora::ui
