#include "ui/result_list/result_lines.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>

#include "classify/captions.h"
#include "classify/result_line.h"

namespace numvora::ui {

namespace {

bool allBelow256(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

bool isAscii(std::string_view bytes) {
    unsigned char seen = 0;
    for (const char c : bytes) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

bool isAscii(std::u16string_view text) {
    char16_t seen = 0;
    for (const char16_t c : text) seen |= c;
    return seen < 0x80;
}

}  // namespace

void ResultLines::append(std::u16string_view line, Answer answer) {
    if (!wide_ && !allBelow256(line)) widen();
    const std::size_t end = (wide_ ? wideText_.size() : narrow_.size()) + line.size();
    if (end > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("result list beyond 4 Gi characters");
    if (wide_) {
        wideText_.append(line);
    } else {
        for (const char16_t c : line) narrow_.push_back(static_cast<char>(c));
    }
    ends_.push_back(static_cast<std::uint32_t>(end));
    answers_.push_back(answer);
}

void ResultLines::widen() {
    wideText_.reserve(narrow_.capacity());
    for (const char c : narrow_) wideText_.push_back(static_cast<unsigned char>(c));
    std::string().swap(narrow_);
    wide_ = true;
}

ResultLines ResultLines::ofEntries(std::span<const std::u16string> entries) {
    ResultLines lines;
    for (const auto& entry : entries) lines.appendEntry(entry);
    return lines;
}

std::u16string_view ResultLines::answerText(Answer answer) {
    if (answer < classify::kCaptionCount) return classify::captionText(static_cast<classify::Code>(answer));
    if (answer == kErrorAnswer) return classify::kErrorMark;
    return {};
}

std::string_view ResultLines::narrowLine(std::size_t row) const {
    const std::size_t start = lineStart(row);
    return std::string_view(narrow_).substr(start, ends_[row] - start);
}

std::u16string_view ResultLines::wideLine(std::size_t row) const {
    const std::size_t start = lineStart(row);
    return std::u16string_view(wideText_).substr(start, ends_[row] - start);
}

std::u16string ResultLines::entry(std::size_t row) const {
    std::u16string out;
    if (wide_) {
        out.assign(wideLine(row));
    } else {
        const std::string_view bytes = narrowLine(row);
        out.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    }
    if (answers_[row] != kWholeEntry) out.append(classify::kResultSeparator).append(answerText(answers_[row]));
    return out;
}

std::vector<std::u16string> ResultLines::entries() const {
    std::vector<std::u16string> all;
    all.reserve(size());
    for (std::size_t row = 0; row < size(); ++row) all.push_back(entry(row));
    return all;
}

// Plain ASCII lines are copied as they are, and each answer is encoded once;
// only other lines go through the converter.  A list with a character that
// code page 932 cannot hold takes the replacing path of every saved list,
// which names the first such character.
textio::ReplacedCharacters ResultLines::encodeCp932(textio::Cp932Codec& codec, std::string& out) const {
    const auto replacing = [&] {
        const std::vector<std::u16string> all = entries();
        return textio::encodeResultLinesReplacing(all, codec, out);
    };
    out.clear();
    out.reserve((wide_ ? wideText_.size() : narrow_.size()) + size() * 24);
    std::array<std::optional<std::string>, kAnswerCount> tails;
    std::u16string widened;
    for (std::size_t row = 0; row < size(); ++row) {
        if (wide_) {
            const std::u16string_view line = wideLine(row);
            if (isAscii(line)) {
                for (const char16_t c : line) out.push_back(static_cast<char>(c));
            } else if (codec.encode(line, out)) {
                return replacing();
            }
        } else {
            const std::string_view line = narrowLine(row);
            if (isAscii(line)) {
                out.append(line);
            } else {
                widened.assign(line.size(), u'\0');
                for (std::size_t i = 0; i < line.size(); ++i) widened[i] = static_cast<unsigned char>(line[i]);
                if (codec.encode(widened, out)) return replacing();
            }
        }
        auto& tail = tails[answers_[row]];
        if (!tail) {
            std::u16string text;
            if (answers_[row] != kWholeEntry) text.append(classify::kResultSeparator).append(answerText(answers_[row]));
            text.append(u"\r\n");
            tail.emplace();
            if (codec.encode(text, *tail)) return replacing();
        }
        out.append(*tail);
    }
    return {};
}

}  // namespace numvora::ui
