// The batch check of a file dropped onto cmdE: the toolkit's side of it.  The
// steps themselves are in batch_check.cpp; here they meet the two windows.
#include <filesystem>
#include <optional>

#include <QList>
#include <QMimeData>
#include <QUrl>

#include "textio/text_codec.h"
#include "ui/main_window/batch_check.h"
#include "ui/main_window/dropped_file.h"
#include "ui/main_window/form1.h"
#include "ui/main_window/override_cursor.h"

namespace numvora::ui {

namespace {

// The first file of the drop; nothing for dragged text or a drop of
// anything but local files.
std::optional<std::filesystem::path> firstDroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty()) return std::nullopt;
    return localPathOf(urls.front());
}

}  // namespace

void Form1::cmdE_DragDrop(const QMimeData& data) {
    const OverrideCursor busy(Qt::WaitCursor);
    const auto codec = textio::makeCp932Codec();
    runBatch(*this, form2(), firstDroppedFile(data), *codec);
}

}  // namespace numvora::ui
