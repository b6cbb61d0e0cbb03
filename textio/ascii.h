// Whether a text is plain ASCII: the same bytes in UTF-8, code page 932 and
// Latin-1, so that it needs no converter.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace numvora::textio {

inline bool isAscii(std::string_view bytes) {
    // Eight bytes at a time: most input is numbers and line ends.
    const char* p = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    std::uint64_t seen = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        seen |= word;
    }
    for (; i < size; ++i) seen |= static_cast<unsigned char>(p[i]);
    return (seen & 0x8080808080808080U) == 0;
}

constexpr bool isAscii(std::u16string_view text) {
    char16_t seen = 0;
    for (const char16_t c : text) seen |= c;
    return seen < 0x80;
}

}  // namespace numvora::textio
