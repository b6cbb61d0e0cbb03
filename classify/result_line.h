// A result line of a batch check: the line as read, " → ", and the answer,
// or "エラー" where the check left no answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "classify/caption_code.h"
#include "classify/captions.h"

namespace numvora::classify {

inline constexpr std::u16string_view kResultSeparator = u" → ";
inline constexpr std::u16string_view kErrorMark = u"エラー";

// The answer of a result line as one byte: a caption's Code, or kErrorAnswer.
using Answer = std::uint8_t;
inline constexpr Answer kErrorAnswer = kCaptionCount;  // "エラー"
inline constexpr std::size_t kAnswerCount = kErrorAnswer + 1;

constexpr Answer answerOf(std::optional<Code> code) {
    return code ? static_cast<Answer>(*code) : kErrorAnswer;
}

// The caption, or "エラー".
constexpr std::u16string_view answerText(Answer answer) {
    return answer == kErrorAnswer ? kErrorMark : captionText(static_cast<Code>(answer));
}

// The answer's text with the two-line caption's inner CR LF as lineEnd.
// Built by appending: replacing in place trips GCC's false -Wrestrict.
inline std::u16string answerText(Answer answer, std::u16string_view lineEnd) {
    constexpr std::u16string_view kInnerEnd = u"\r\n";
    const std::u16string_view text = answerText(answer);
    std::u16string out;
    out.reserve(text.size() + lineEnd.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(kInnerEnd); at != std::u16string_view::npos;
         at = text.find(kInnerEnd, from)) {
        out.append(text.substr(from, at - from)).append(lineEnd);
        from = at + kInnerEnd.size();
    }
    out.append(text.substr(from));
    return out;
}

inline std::u16string resultLine(std::u16string_view line, std::u16string_view answer) {
    std::u16string out;
    out.reserve(line.size() + kResultSeparator.size() + answer.size());
    out.append(line).append(kResultSeparator).append(answer);
    return out;
}

// What follows the line in each answer's result line ended by lineEnd: the
// separator, the answer and lineEnd.  With CR LF these are the saved list's.
inline std::array<std::u16string, kAnswerCount> resultLineTails(std::u16string_view lineEnd) {
    std::array<std::u16string, kAnswerCount> tails;
    for (std::size_t answer = 0; answer < kAnswerCount; ++answer) {
        tails[answer] = resultLine({}, answerText(static_cast<Answer>(answer), lineEnd));
        tails[answer].append(lineEnd);
    }
    return tails;
}

}  // namespace numvora::classify
