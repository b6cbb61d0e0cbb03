#include "ui/result_list/result_list_model.h"

#include <iterator>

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
    // The entry stays one row of one text line; its CR LF shows as a blank.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return shown;
}

void ResultListModel::appendLine(std::u16string line) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    lines_.push_back(std::move(line));
    endInsertRows();
}

void ResultListModel::appendLines(std::vector<std::u16string>&& lines) {
    if (lines.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    if (lines_.empty()) {
        lines_ = std::move(lines);
    } else {
        lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                      std::make_move_iterator(lines.end()));
    }
    endInsertRows();
}

}  // namespace numvora::ui
