// Result lines for window tests, put into a list the way a batch check puts
// them: a line and its answer.
#pragma once

#include <string_view>
#include <vector>

#include "classify/result_line.h"
#include "ui/result_list/batch_list_window.h"
#include "ui/result_list/result_lines.h"

namespace numvora::ui {

struct ResultRow {
    std::u16string_view line;
    classify::Answer answer = classify::kErrorAnswer;
};

inline ResultLines resultLinesOf(const std::vector<ResultRow>& rows) {
    ResultLines lines;
    for (const ResultRow& row : rows) lines.append(row.line, row.answer);
    return lines;
}

// Appends the rows to the window's list and shows them.
inline void appendRows(BatchListWindow& window, const std::vector<ResultRow>& rows) {
    for (const ResultRow& row : rows) window.resultLines().append(row.line, row.answer);
    window.showAppendedLines();
}

}  // namespace numvora::ui
