// The lines of List1: result lines in the order they were added, held as
// UTF-16 strings and turned into QStrings only for the rows on screen, so a
// million lines cost one vector and no widget items.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include <QAbstractListModel>

namespace numvora::ui {

class ResultListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void appendLine(std::u16string line);
    // One insertion for the whole batch of lines.
    void appendLines(std::vector<std::u16string>&& lines);

    const std::vector<std::u16string>& lines() const { return lines_; }

private:
    std::vector<std::u16string> lines_;
};

}  // namespace numvora::ui
