#include "ui/result_list/result_list_model.h"

#include <algorithm>
#include <limits>

#include "classify/result_line.h"
#include "ui/prompts/shown_text.h"

namespace numvora::ui {

ResultListModel::ResultListModel(QObject* parent) : QAbstractListModel(parent) {
    for (std::size_t answer = 0; answer < classify::kAnswerCount; ++answer) {
        // A row is one text line: the two-line caption's CR LF shows as a blank.
        shownAnswers_[answer] = toQString(
            classify::resultLine({}, classify::answerText(static_cast<classify::Answer>(answer), u" ")));
    }
}

int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

QModelIndex ResultListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || row >= shownRows_ || column != 0 || parent.isValid()) return {};
    return createIndex(row, 0);
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= shownRows_) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    // The whole result line, the two-line answer on two lines; the list shows
    // it only for a row that its right edge cuts.
    if (role == Qt::ToolTipRole) return withLineBreaks(toQString(lines_.entry(row)));
    QString shown;
    if (lines_.isWide()) {
        shown = toQString(lines_.wideLine(row));
    } else {
        const std::string_view line = lines_.narrowLine(row);
        shown = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }
    return shown + shownAnswers_[lines_.answer(row)];
}

void ResultListModel::showAppended() {
    // A view addresses rows with int: a list beyond that shows its first
    // rows, and still saves every entry.
    const int rows = static_cast<int>(std::min<std::size_t>(lines_.size(), std::numeric_limits<int>::max()));
    if (rows == shownRows_) return;
    beginInsertRows({}, shownRows_, rows - 1);
    shownRows_ = rows;
    endInsertRows();
}

}  // namespace numvora::ui
