#include "ui/result_list/result_lines.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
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
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("result list beyond 4 Gi characters");
    if (wide_) {
        wideText_.append(line);
    } else {
        const std::size_t at = narrow_.size();
        narrow_.resize(end);
        std::transform(line.begin(), line.end(), narrow_.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t c) { return static_cast<char>(c); });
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

void ResultLines::reserveForFile(std::uintmax_t fileBytes) {
    // Numbers of eleven digits and a line end: about one row in 13 bytes.
    // A hint only: beyond 1 GiB, or without the address space, the buffers
    // grow as they go.
    constexpr std::uintmax_t kLimit = std::uintmax_t{1} << 30;
    const auto chars = static_cast<std::size_t>(std::min(fileBytes, kLimit));
    const std::size_t rows = chars / 8 + 1;
    try {
        if (wide_) {
            wideText_.reserve(wideText_.size() + chars);
        } else {
            narrow_.reserve(narrow_.size() + chars);
        }
        ends_.reserve(ends_.size() + rows);
        answers_.reserve(answers_.size() + rows);
    } catch (const std::bad_alloc&) {
    }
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
    if (answers_[row] != kWholeEntry)
        out.append(classify::kResultSeparator).append(answerText(answers_[row]));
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
    // Each answer's bytes (" → ", the caption, CR LF), and how many rows have it.
    std::array<std::string, kAnswerCount> tails;
    std::array<std::size_t, kAnswerCount> uses{};
    for (const Answer answer : answers_) ++uses[answer];
    std::size_t tailBytes = 0;
    for (std::size_t answer = 0; answer < kAnswerCount; ++answer) {
        if (uses[answer] == 0) continue;
        std::u16string text;
        const auto code = static_cast<Answer>(answer);
        if (code != kWholeEntry) text.append(classify::kResultSeparator).append(answerText(code));
        text.append(u"\r\n");
        if (codec.encode(text, tails[answer])) return replacing();
        tailBytes += tails[answer].size() * uses[answer];
    }

    if (wide_ ? isAscii(std::u16string_view(wideText_)) : isAscii(std::string_view(narrow_))) {
        // Every line plain ASCII, as a dropped list of numbers is: the bytes
        // of the file are the buffer's, filled once at their final size.
        out.resize((wide_ ? wideText_.size() : narrow_.size()) + tailBytes);
        char* to = out.data();
        for (std::size_t row = 0; row < size(); ++row) {
            const auto start = static_cast<std::ptrdiff_t>(lineStart(row));
            const auto end = static_cast<std::ptrdiff_t>(ends_[row]);
            if (wide_) {
                to = std::transform(wideText_.begin() + start, wideText_.begin() + end, to,
                                    [](char16_t c) { return static_cast<char>(c); });
            } else {
                to = std::copy(narrow_.begin() + start, narrow_.begin() + end, to);
            }
            const std::string& tail = tails[answers_[row]];
            to = std::copy(tail.begin(), tail.end(), to);
        }
        return {};
    }

    out.reserve((wide_ ? wideText_.size() * 2 : narrow_.size() * 2) + tailBytes);
    std::u16string widened;
    for (std::size_t row = 0; row < size(); ++row) {
        if (wide_) {
            if (codec.encode(wideLine(row), out)) return replacing();
        } else {
            const std::string_view line = narrowLine(row);
            widened.resize(line.size());
            std::transform(line.begin(), line.end(), widened.begin(),
                           [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
            if (codec.encode(widened, out)) return replacing();
        }
        out.append(tails[answers_[row]]);
    }
    return {};
}

}  // namespace numvora::ui
