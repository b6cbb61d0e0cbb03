#include "textio/line_ends.h"

namespace numvora::textio {

std::size_t countLineEnds(std::string_view bytes) {
    // Eight bytes at a time: each CR, and each LF that does not follow a CR,
    // as the high bit of its byte, then the sum of those bits by a
    // multiplication.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t count = 0;
    std::uint64_t crBefore = 0;  // 0x80 when the last byte of the word before is CR
    std::size_t i = 0;
    for (; std::endian::native == std::endian::little && i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        const std::uint64_t cr = bytesEqualTo(word, '\r');
        const std::uint64_t ends = cr | (bytesEqualTo(word, '\n') & ~((cr << 8) | crBefore));
        count += static_cast<std::size_t>(((ends >> 7) * kOnes) >> 56);
        crBefore = cr >> 56;
    }
    bool afterCr = crBefore != 0;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || (c == '\n' && !afterCr)) ++count;
        afterCr = c == '\r';
    }
    return count;
}

}  // namespace numvora::textio
