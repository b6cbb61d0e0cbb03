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
    // Sixteen at a time where SSE2 is: the same, each line end a byte of
    // all ones, counted in sixteen byte counters, which are added up before
    // any can overflow.
    {
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        __m128i crBeforeChunk = _mm_setzero_si128();  // its first byte all ones after a CR
        while (i + 16 <= bytes.size()) {
            __m128i counters = _mm_setzero_si128();
            for (int round = 0; round < 255 && i + 16 <= bytes.size(); ++round, i += 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
                const __m128i cr = _mm_cmpeq_epi8(chunk, crs);
                const __m128i afterCr = _mm_or_si128(_mm_slli_si128(cr, 1), crBeforeChunk);
                const __m128i ends = _mm_or_si128(cr, _mm_andnot_si128(afterCr, _mm_cmpeq_epi8(chunk, lfs)));
                counters = _mm_sub_epi8(counters, ends);
                crBeforeChunk = _mm_srli_si128(cr, 15);
            }
            const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
            count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        }
        crBefore = _mm_cvtsi128_si32(crBeforeChunk) != 0 ? 0x80 : 0;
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
