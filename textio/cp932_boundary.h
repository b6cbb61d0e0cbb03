// Where code page 932 bytes that may stop inside a character end with a
// whole one.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/ascii.h"

namespace numvora::textio {

// A byte that starts a two-byte character.  Half-width katakana (A1 to DF)
// are single bytes.
constexpr bool isCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that may follow a lead byte in a character; it may be an ASCII
// value too (5C is "\" alone, the second half of "表" after 95).
constexpr bool isCp932TrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// A byte below 40 is neither a lead nor a trail byte: a character ends with it.
constexpr bool endsCp932Character(unsigned char b) { return b < 0x40; }

// The length of the longest start of bytes that ends with a whole character
// (bytes that start with one), so that what follows decodes on its own to
// the same text.  From the last byte that ends a character (or from the
// start) a lead byte and the byte after it go together, whether or not they
// form a character: counting back from the end could take a trail byte for
// a lead byte.
inline std::size_t wholeCp932Length(std::string_view bytes) {
    if (isAscii(bytes)) return bytes.size();
    std::size_t i = bytes.size();
    while (i > 0 && !endsCp932Character(static_cast<unsigned char>(bytes[i - 1]))) --i;
    while (i < bytes.size()) {
        const std::size_t length = isCp932LeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + length > bytes.size()) break;
        i += length;
    }
    return i;
}

}  // namespace numvora::textio
