#include "ui/result_list/save_flow.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "textio/result_file.h"

namespace numvora::ui {

namespace {

std::filesystem::path toPath(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

QString overwriteQuestion(const QString& chosenName) {
    return QDir::toNativeSeparators(chosenName) +
           QStringLiteral("は既に存在しています。\r\n上書きしますか？");
}

QString failureMessage(const QString& target, const std::string& reason) {
    return kSaveFailed + QStringLiteral("\r\n") + QDir::toNativeSeparators(target) + QStringLiteral("\r\n") +
           QString::fromStdString(reason);
}

QString replacementMessage(const QString& target, const textio::ReplacedCharacters& replaced) {
    return kSavedWithReplacements + QStringLiteral("\r\n") + QDir::toNativeSeparators(target) +
           QStringLiteral("\r\n") + QString::fromStdString(replaced.first) +
           QStringLiteral(" (%1 in all)").arg(replaced.count);
}

}  // namespace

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
        if (services.fileSystem.exists(toPath(target)) &&
            !services.prompts.askYesNo(owner, overwriteQuestion(*chosen), kOverwriteTitle)) {
            continue;
        }

        const textio::WriteOutcome written = services.fileSystem.write(toPath(target), bytes);
        if (written.ok) {
            if (replaced.count > 0)
                services.prompts.warning(owner, replacementMessage(target, replaced), kMessageBoxTitle);
            return true;
        }
        // Never lose the list in silence: say why, and offer the dialog again.
        services.prompts.warning(owner, failureMessage(target, written.reason), kMessageBoxTitle);
    }
}

}  // namespace numvora::ui
