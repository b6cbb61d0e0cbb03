// The entries of the result list, compact enough for a million lines: the
// lines' text back to back in one buffer (one byte a character while every
// character is below U+0100, UTF-16 from the first one that is not), where
// each line ends as an offset, and each answer as its one-byte code.  An
// entry is made whole (line, " → ", answer) only when it is shown or saved.
// No window toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classify/result_line.h"
#include "textio/record_bytes.h"
#include "textio/text_codec.h"

namespace numvora::ui {

class ResultLines {
public:
    // An entry's answer: a caption's Code, or classify::kErrorAnswer.
    using Answer = classify::Answer;

    // The entry "line → answer".  Throws std::length_error beyond 4 Gi
    // characters in all.
    void append(std::u16string_view line, Answer answer);
    // Room for the lines of a file of fileBytes bytes, guessed, so that the
    // buffers do not grow by copying (and holding twice) what they hold;
    // room that no line takes costs address space, not memory.
    void reserveForFile(std::uintmax_t fileBytes);

    std::size_t size() const { return answers_.size(); }
    bool empty() const { return answers_.empty(); }
    Answer answer(std::size_t row) const { return answers_[row]; }

    // The text of a row's line: one of the two, as the buffer holds it.
    bool isWide() const { return wide_; }
    std::string_view narrowLine(std::size_t row) const;   // Latin-1 bytes, when !isWide()
    std::u16string_view wideLine(std::size_t row) const;  // when isWide()

    // The entry as the list holds it and the save writes it (CR LF kept).
    std::u16string entry(std::size_t row) const;

    // The bytes of the saved list: each entry, CR LF, code page 932, with
    // "?" for a character that code page 932 cannot hold (the caller says so).
    textio::ReplacedCharacters encodeCp932(textio::Cp932Codec& codec, std::string& out) const;

private:
    std::size_t lineStart(std::size_t row) const { return row == 0 ? 0 : ends_[row - 1]; }
    void widen();

    bool wide_ = false;
    std::string narrow_;
    std::u16string wideText_;
    std::vector<std::uint32_t> ends_;
    std::vector<Answer> answers_;
};

}  // namespace numvora::ui
