// The bytes of result records, the saved result list's and the command's:
// each line in the output encoding, then the bytes of its answer, which are
// encoded once for all records.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/text_codec.h"

namespace numvora::textio {

enum class TextEncoding {
    Utf8,
    Cp932,
};

// Appends the bytes of text in encoding: plain ASCII as it is, other text
// through the converter.  In code page 932 each character that it cannot
// hold is written as "?" (and counted in replacedCount), and the first such
// one returned; UTF-8 holds them all, an unpaired surrogate as U+FFFD.
std::optional<EncodeFailure> appendEncoded(std::u16string_view text, TextEncoding encoding, Cp932Codec& codec,
                                           std::string& out, std::size_t* replacedCount = nullptr);

// What follows the line in a record, for each answer, in one encoding.
class AnswerBytes {
public:
    // Each answer's bytes sit at the start of a slot of this size, so that a
    // record copies its answer without a call.
    static constexpr std::size_t kSlot = 128;

    // tails[answer] is the text after a line with that answer.  Throws
    // std::logic_error for a text that the encoding cannot hold or that does
    // not fit its slot: every caption is code page 932 text.
    AnswerBytes(std::span<const std::u16string> tails, TextEncoding encoding, Cp932Codec& codec);

    std::string_view operator[](std::size_t answer) const {
        return {slots_[answer].bytes.data(), slots_[answer].size};
    }
    // The whole slot of the answer, kSlot bytes of which operator[] counts.
    const char* slot(std::size_t answer) const { return slots_[answer].bytes.data(); }

private:
    struct Slot {
        std::array<char, kSlot> bytes{};
        std::size_t size = 0;
    };
    std::vector<Slot> slots_;
};

// Characters that a result list's bytes hold as "?" because code page 932
// cannot hold them (a broken byte of the dropped file, read as U+FFFD, or a
// character of a UTF-8 or UTF-16 file).
struct ReplacedCharacters {
    std::size_t count = 0;
    std::size_t line = 0;    // of the first one, counted from 1
    char32_t character = 0;  // the first one
};

}  // namespace numvora::textio
