/*
 * Turns file system queries that fail into plain yes or no answers instead of exceptions, and
 * leaves writing and the search for leftover copies to textio.
 */
#include "ui/result_list/file_system.h"

#include <system_error>

#include <QDir>
#include <QString>
#include <QTemporaryFile>

namespace numvora::ui {

bool RealFileSystem::exists(const std::filesystem::path& path) {
    std::error_code error;
    const bool found = std::filesystem::exists(path, error);
    // A path that is merely absent leaves error clear and gives false; a lookup that is denied
    // sets it and gives true.
    return found || static_cast<bool>(error);
}

bool RealFileSystem::canCreateFilesIn(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return false;
    const QString pattern =
        QDir(QString::fromStdU16String(folder.u16string())).filePath(QStringLiteral(".numvora-XXXXXX"));
    QTemporaryFile probe(pattern);  // removed again when it goes
    // Opening creates the file under a unique name in place of XXXXXX, so the answer comes from a
    // real creation and no existing file is touched.
    return probe.open();
}

textio::WriteOutcome RealFileSystem::write(const std::filesystem::path& path, std::string_view bytes) {
    return textio::writeFileAtomically(path, bytes);
}

std::vector<std::filesystem::path> RealFileSystem::unfinishedSaveCopies(const std::filesystem::path& folder) {
    return textio::unfinishedSaveCopiesIn(folder);
}

}  // namespace numvora::ui
