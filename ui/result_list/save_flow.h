// What happens to the result list when its window closes: the save question,
// the save dialog, the overwrite question and the write, with every way out
// but the user's own cancelling leading back to the dialog.
#pragma once

#include <string>

#include <QString>

#include "textio/text_codec.h"
#include "ui/prompts/prompts.h"
#include "ui/result_list/file_system.h"
#include "ui/result_list/result_lines.h"

namespace numvora::ui {

inline const QString kSaveQuestion = QStringLiteral("txtに保存しますか ?");
inline const QString kProposedFileName = QStringLiteral("carriL");
inline const QString kOverwriteTitle = QStringLiteral("上書き確認");
inline const QString kSaveFailed = QStringLiteral("保存できませんでした。");
inline const QString kSavedWithReplacements =
    QStringLiteral("コードページ932で書けない文字を「?」に置き換えて保存しました。");
// Said when a save finds the copy that an earlier save, killed halfway,
// kept of the file's old contents; the copy's name follows.
inline const QString kEarlierCopyKept =
    QStringLiteral("前回の保存が途中で終わったため、それまでの内容を次のファイルに残してあります。");

struct SaveFolders {
    QString programFolder;    // where the dialog opens when files can be created there
    QString documentsFolder;  // where it opens otherwise
    // The folder of the running executable and the user's documents folder.
    static SaveFolders forThisProgram();
};

struct SaveServices {
    Prompts& prompts;
    FileSystem& fileSystem;
    SaveFolders folders;
};

// Says where the copies of old lists are that saves which did not finish
// left in the folders the save dialog opens in; nothing when there are none.
void sayWhereUnfinishedSavesLeftCopies(const SaveServices& services, QWidget* owner);

// Runs the whole flow for lines, its prompts owned by owner; returns whether
// a file was written.
bool offerToSave(const ResultLines& lines, const SaveServices& services, textio::Cp932Codec& codec,
                 QWidget* owner);

}  // namespace numvora::ui
