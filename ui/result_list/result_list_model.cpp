#include "ui/result_list/result_list_model.h"

#include <algorithm>

namespace numvora::ui {

int ResultListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(lines_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= lines_.size()) return {};
    QString shown = QString::fromStdU16String(lines_[row]);
    // The entry stays one item; its CR LF shows as a line break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

void ResultListModel::noteTextLines(const std::u16string& line) {
    const int lines = 1 + static_cast<int>(std::count(line.begin(), line.end(), u'\n'));
    if (lines > maxTextLines_) {
        maxTextLines_ = lines;
        emit maxTextLinesChanged(lines);
    }
}

void ResultListModel::appendLine(std::u16string line) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    lines_.push_back(std::move(line));
    endInsertRows();
    noteTextLines(lines_.back());
}

void ResultListModel::appendLines(std::vector<std::u16string>&& lines) {
    if (lines.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    const std::size_t start = lines_.size();
    if (lines_.empty()) {
        lines_ = std::move(lines);
    } else {
        lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                      std::make_move_iterator(lines.end()));
    }
    endInsertRows();
    for (std::size_t i = start; i < lines_.size(); ++i) noteTextLines(lines_[i]);
}

}  // namespace numvora::ui
