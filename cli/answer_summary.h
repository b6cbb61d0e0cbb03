// The count of each answer over everything checked, which --summary prints
// in place of the records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "classify/caption_code.h"
#include "cli/record_writer.h"
#include "textio/text_codec.h"

namespace numvora::cli {

class AnswerSummary {
public:
    // One more answer; none is "エラー".
    void add(std::optional<classify::Code> answer) {
        ++(answer ? counts_[static_cast<std::size_t>(*answer)] : errors_);
    }

    void add(const AnswerSummary& other) {
        for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
        errors_ += other.errors_;
    }

    // One row per answer given, most frequent first (ties in the order of
    // the caption legend), then "エラー" and the total ("合計").  List: the
    // answer, then the count right-aligned in a column of its own, the
    // two-line caption on one line as the result list shows it; CSV: a
    // header row, then answer,count.
    std::string render(OutputFormat format, OutputEncoding encoding, textio::Cp932Codec& codec) const;

private:
    std::array<std::uint64_t, classify::kCaptionCount> counts_{};
    std::uint64_t errors_ = 0;
};

// The columns that text takes on a terminal: two for a wide or full-width
// character (East Asian Width W or F), one for any other.
std::size_t displayWidth(std::u16string_view text);

}  // namespace numvora::cli
