#include "textio/line_ends.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace numvora::textio {

std::size_t countLineEnds(std::string_view bytes) {
    // Eight bytes at a time: each CR, and each LF that does not follow a CR,
    // as the high bit of its byte, then the sum of those bits by a
    // multiplication.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t count = 0;
    std::uint64_t crBefore = 0;  // 0x80 when the last byte of the word before is CR
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen at a time where SSE2 is: the same, with a bit for each byte.
    {
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        unsigned lastCr = 0;  // 1 when the last byte of the chunk before is CR
        for (; i + 16 <= bytes.size(); i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
            const auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, crs)));
            const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lfs)));
            count += static_cast<std::size_t>(std::popcount(cr | (lf & ~((cr << 1) | lastCr))));
            lastCr = cr >> 15;
        }
        crBefore = std::uint64_t{lastCr} << 7;
    }
#endif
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
