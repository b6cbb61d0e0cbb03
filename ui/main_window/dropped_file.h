// The local file that a dropped URL names, as the file system names it.
#pragma once

#include <filesystem>
#include <optional>

class QUrl;

namespace numvora::ui {

// The path of a file: URL; nothing for any other URL or an empty path.  On
// POSIX systems a name is bytes, which need not be UTF-8 (a name in code
// page 932 from an old archive or a Samba share): the path is the URL's
// percent-encoded bytes, never a round trip through UTF-16.
std::optional<std::filesystem::path> localPathOf(const QUrl& url);

}  // namespace numvora::ui
