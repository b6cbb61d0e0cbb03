/*
 * Keeps the rows in parallel: ends_[row] and answers_[row] belong together, and a row's text
 * starts where the row before it ends. The text is in narrow_ or wideText_, as wide_ says;
 * append() makes the switch to wide at most once, and nothing here switches back. Offsets count
 * characters in either buffer, so they hold across the switch. Single rows and the encoded file
 * are both cut from the current buffer by these offsets.
 */
#include "ui/result_list/result_lines.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "classify/result_line.h"
#include "textio/ascii.h"

namespace numvora::ui {

namespace {

bool allBelow256(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}

}  // namespace

void ResultLines::append(std::u16string_view line, Answer answer) {
    if (!wide_ && !allBelow256(line)) widen();
    const std::size_t end = (wide_ ? wideText_.size() : narrow_.size()) + line.size();
    // Offsets are stored in 32 bits. The check comes before the line is added, so a throw leaves
    // the rows and their text as they were.
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("result list beyond 4 Gi characters");
    if (wide_) {
        wideText_.append(line);
    } else {
        const std::size_t at = narrow_.size();
        narrow_.resize(end);
        // The cast loses nothing: a line with a character of 0x100 or above has already made the
        // buffer wide.
        std::transform(line.begin(), line.end(), narrow_.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t c) { return static_cast<char>(c); });
    }
    ends_.push_back(static_cast<std::uint32_t>(end));
    answers_.push_back(answer);
}

void ResultLines::widen() {
    // Capacity rather than size, so that room made by reserveForFile() carries over.
    wideText_.reserve(narrow_.capacity());
    // Through unsigned char, because a plain char may be signed: the byte 0xE9 would otherwise
    // become 0xFFE9 instead of 0x00E9.
    for (const char c : narrow_) wideText_.push_back(static_cast<unsigned char>(c));
    // The swap gives the old buffer's memory back, which clear() need not do.
    std::string().swap(narrow_);
    wide_ = true;
}

void ResultLines::reserveForFile(std::uintmax_t fileBytes) {
    // Numbers of eleven digits and a line end: about one row in 13 bytes.
    // A hint only: beyond 1 GiB, or without the address space, the buffers
    // grow as they go.
    constexpr std::uintmax_t kLimit = std::uintmax_t{1} << 30;
    // Limited before the cast, so that the value also fits a 32-bit size_t.
    const auto chars = static_cast<std::size_t>(std::min(fileBytes, kLimit));
    // Deliberately more than the estimate: 1300 bytes give 1300 / 8 + 1 = 163 rows, where 13 bytes
    // a row would give 100.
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

std::string_view ResultLines::narrowLine(std::size_t row) const {
    const std::size_t start = lineStart(row);
    // With ends 2 and 5, row 1 is the 3 characters from offset 2. The view points into the buffer,
    // so an append may invalidate it.
    return std::string_view(narrow_).substr(start, ends_[row] - start);
}

std::u16string_view ResultLines::wideLine(std::size_t row) const {
    const std::size_t start = lineStart(row);
    return std::u16string_view(wideText_).substr(start, ends_[row] - start);
}

std::u16string ResultLines::entry(std::size_t row) const {
    std::u16string line;
    if (wide_) {
        line.assign(wideLine(row));
    } else {
        const std::string_view bytes = narrowLine(row);
        line.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) line[i] = static_cast<unsigned char>(bytes[i]);
    }
    return classify::resultLine(line, classify::answerText(answers_[row]));
}

// Plain ASCII lines are copied as they are, and each answer is encoded once;
// only other lines go through the converter.
textio::ReplacedCharacters ResultLines::encodeCp932(textio::Cp932Codec& codec, std::string& out) const {
    using textio::TextEncoding;
    const textio::AnswerBytes tails(classify::resultLineTails(u"\r\n"), TextEncoding::Cp932, codec);
    out.clear();
    std::size_t tailBytes = 0;
    // Summed first, so that the output can be given its size before any row is written.
    for (const Answer answer : answers_) tailBytes += tails[answer].size();

    if (wide_ ? textio::isAscii(std::u16string_view(wideText_))
              : textio::isAscii(std::string_view(narrow_))) {
        // Every line plain ASCII, as a dropped list of numbers is: the bytes
        // of the file are the buffer's, filled once at their final size.
        out.resize((wide_ ? wideText_.size() : narrow_.size()) + tailBytes);
        // The buffer already has its final size, so this pointer stays valid through the loop;
        // text and tails together fill it exactly.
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
            const std::string_view tail = tails[answers_[row]];
            to = std::copy(tail.begin(), tail.end(), to);
        }
        return {};
    }

    // Code page 932 takes at most two bytes for a UTF-16 unit, so twice the text's length is
    // enough.
    out.reserve((wide_ ? wideText_.size() * 2 : narrow_.size() * 2) + tailBytes);
    textio::ReplacedCharacters replaced;
    std::u16string widened;
    for (std::size_t row = 0; row < size(); ++row) {
        std::u16string_view line;
        if (wide_) {
            line = wideLine(row);
        } else {
            const std::string_view bytes = narrowLine(row);
            widened.resize(bytes.size());
            std::transform(bytes.begin(), bytes.end(), widened.begin(),
                           [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
            line = widened;
        }
        const auto first = textio::appendEncoded(line, TextEncoding::Cp932, codec, out, &replaced.count);
        // Line numbers count from 1, so 0 means that nothing has been replaced yet; later rows
        // leave the first place found as it is.
        if (first && replaced.line == 0) {
            replaced.line = row + 1;
            replaced.character = first->character;
        }
        out.append(tails[answers_[row]]);
    }
    return replaced;
}

}  // namespace numvora::ui
