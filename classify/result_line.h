// A result line of a batch check: the line as read, " → ", and the answer,
// or "エラー" where the check left no answer.
#pragma once

#include <string>
#include <string_view>

namespace numvora::classify {

inline constexpr std::u16string_view kResultSeparator = u" → ";
inline constexpr std::u16string_view kErrorMark = u"エラー";

inline std::u16string resultLine(std::u16string_view line, std::u16string_view answer) {
    std::u16string out;
    out.reserve(line.size() + kResultSeparator.size() + answer.size());
    out.append(line).append(kResultSeparator).append(answer);
    return out;
}

}  // namespace numvora::classify
