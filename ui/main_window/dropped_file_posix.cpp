#include <string>

#include <QByteArray>
#include <QUrl>

#include "ui/main_window/dropped_file.h"

namespace numvora::ui {

std::optional<std::filesystem::path> localPathOf(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    // Percent-encoded, the path keeps every byte; decoded to a QString, a
    // byte that is not UTF-8 would become U+FFFD.
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty()) return std::nullopt;
    // A file on another host, as QUrl::toLocalFile names it.
    if (const QString host = url.host(); !host.isEmpty()) bytes.prepend("//" + host.toUtf8());
    return std::filesystem::path(bytes.toStdString());
}

}  // namespace numvora::ui
