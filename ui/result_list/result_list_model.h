// The rows of List1 over the result list's entries: a QString is made only
// for a row that is drawn, so a million lines cost the compact entries and no
// widget items.
#pragma once

#include <array>

#include <QAbstractListModel>
#include <QString>

#include "ui/result_list/result_lines.h"

namespace numvora::ui {

class ResultListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ResultListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Answered here, without the two virtual calls per row of the default.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The entries, to which a batch appends directly; the rows appended
    // since the last call appear with showAppended(), in one insertion.
    ResultLines& lines() { return lines_; }
    const ResultLines& lines() const { return lines_; }
    void showAppended();

private:
    ResultLines lines_;
    int shownRows_ = 0;
    // " → " and each answer as a row shows it, made once.
    std::array<QString, classify::kAnswerCount> shownAnswers_;
};

}  // namespace numvora::ui
