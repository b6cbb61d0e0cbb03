// Where UTF-8 bytes that may stop inside a character end with a whole one.
#pragma once

#include <cstddef>
#include <string_view>

namespace numvora::textio {

// The length of the longest start of utf8 that ends with a whole character
// (or with bytes that start none), so that what follows decodes on its own
// to the same text.  Only the last three bytes can belong to an unfinished
// character; C0, C1 and F5 to FF start none and so end where they stand.
constexpr std::size_t wholeUtf8Length(std::string_view utf8) {
    const std::size_t size = utf8.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto b = static_cast<unsigned char>(utf8[size - back]);
        if ((b & 0xC0) == 0x80) continue;
        const std::size_t needed = b >= 0xF5 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

}  // namespace numvora::textio
