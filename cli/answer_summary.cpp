/*
 * Turns the counts held by an AnswerSummary into the bytes that are printed. The answers that
 * occurred are sorted by count, the error and total rows go below them, and the rows become either
 * CSV or two padded columns. The text is built as UTF-16 and encoded once at the end, so column
 * widths are measured on characters rather than bytes.
 */
#include "cli/answer_summary.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::u16string_view kTotal = u"合計";

// Half-width katakana, from U+FF61 on, fall outside these ranges and so take one column.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::u16string decimal(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    return {digits.begin(), digits.end()};
}

}  // namespace

std::size_t displayWidth(std::u16string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = textio::codePointAt(text, i);
        // A code point above U+FFFF fills two UTF-16 units; without the extra step its second half
        // would be counted as another character.
        if (c > 0xFFFF) ++i;
        width += isWide(c) ? 2 : 1;
    }
    return width;
}

std::string AnswerSummary::render(OutputFormat format, OutputEncoding encoding,
                                  textio::Cp932Codec& codec) const {
    std::vector<std::size_t> given;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] > 0) given.push_back(i);
    }
    // given is in ascending code order, so a stable sort leaves equal counts in that order.
    std::stable_sort(given.begin(), given.end(),
                     [&](std::size_t a, std::size_t b) { return counts_[a] > counts_[b]; });

    struct Row {
        std::u16string answer;
        std::uint64_t count;
    };
    const bool csv = format == OutputFormat::Csv;
    std::vector<Row> rows;
    for (const std::size_t i : given) {
        const auto code = static_cast<classify::Code>(i);
        rows.push_back(
            {csv ? shownAnswer(code, encoding) : classify::answerText(classify::answerOf(code), u" "),
             counts_[i]});
    }
    // Added after the sort, so this row stays below the answers, and it appears even when its
    // count is 0.
    rows.push_back({std::u16string(classify::kErrorMark), errors_});
    const std::uint64_t total = std::accumulate(counts_.begin(), counts_.end(), errors_);
    rows.push_back({std::u16string(kTotal), total});

    const std::u16string_view lineEnd = lineEndOf(encoding).text;
    std::u16string text;
    if (csv) {
        text.append(u"answer,count").append(lineEnd);
        for (const Row& row : rows)
            text.append(csvField(row.answer)).append(u",").append(decimal(row.count)).append(lineEnd);
    } else {
        std::size_t answerWidth = 0;
        for (const Row& row : rows) answerWidth = std::max(answerWidth, displayWidth(row.answer));
        // No count exceeds the total, so this width fits each row and the padding below cannot go
        // negative. With answers 10 columns wide and a total of 120, an answer 6 wide counted 7
        // times gets 10 - 6 + 2 + 3 - 1 = 8 blanks.
        const std::size_t countWidth = decimal(total).size();
        for (const Row& row : rows) {
            const std::u16string count = decimal(row.count);
            text.append(row.answer)
                .append(answerWidth - displayWidth(row.answer) + 2 + countWidth - count.size(), u' ')
                .append(count)
                .append(lineEnd);
        }
    }
    std::string bytes;
    if (recordBytesOf(encoding) == textio::TextEncoding::Utf8) {
        textio::appendUtf16AsUtf8(text, bytes);
    } else if (codec.encode(text, bytes)) {
        throw std::logic_error("an answer cannot be written in code page 932");
    }
    return bytes;
}

}  // namespace numvora::cli
