#include <QString>
#include <QUrl>

#include "ui/main_window/dropped_file.h"

namespace numvora::ui {

// Windows names files in UTF-16, which QUrl holds whole.
std::optional<std::filesystem::path> localPathOf(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QString file = url.toLocalFile();
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdU16String());
}

}  // namespace numvora::ui
