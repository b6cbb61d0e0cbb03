// Where lines end: a CR, a CR LF pair or a lone LF each end one line, and a
// line end at the very end starts no further line.  The pieces in which an
// input arrives may part a CR from its LF; the LF that begins a piece after
// a CR that ended the one before is the rest of that line end.  CR and LF
// bytes are never part of a longer character in code page 932 or UTF-8, so
// bytes of either are cut at them without decoding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace numvora::textio {

template <class Char>
constexpr bool isLineEnd(Char c) {
    return c == Char('\r') || c == Char('\n');
}

// The size of the line end at text[at], a CR or an LF: 2 for CR LF.  A CR
// that ends text is 1, and may be followed by an LF in the next piece.
template <class Char>
constexpr std::size_t lineEndSize(std::basic_string_view<Char> text, std::size_t at) {
    return text[at] == Char('\r') && at + 1 < text.size() && text[at + 1] == Char('\n') ? 2 : 1;
}

// Whether text, read up to a line end at its very end, leaves that line end
// open: a CR there may be half of a CR LF pair.
constexpr bool endsInCr(std::string_view text) { return !text.empty() && text.back() == '\r'; }

// Eight bytes at a time: the high bit of each byte of word (read in the
// machine's order) that equals c, exact for every byte.
constexpr std::uint64_t bytesEqualTo(std::uint64_t word, char c) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLows) + kLows) | x) & ~kLows;
}

// The high bit of each byte of word that is a CR or an LF.
constexpr std::uint64_t lineEndBytes(std::uint64_t word) {
    return bytesEqualTo(word, '\r') | bytesEqualTo(word, '\n');
}

// Whether piece begins with the LF of a CR LF pair whose CR ended the
// piece before (crEnded, which a piece with anything in it clears).
template <class Char>
constexpr bool continuesCrLf(std::basic_string_view<Char> piece, bool& crEnded) {
    if (!crEnded || piece.empty()) return false;
    crEnded = false;
    return piece.front() == Char('\n');
}

// The position of the first CR or LF in text[from, size), or size.
template <class Char>
std::size_t nextLineEnd(std::basic_string_view<Char> text, std::size_t from) {
    std::size_t i = from;
#ifdef __SSE2__
    // Sixteen bytes at a time: a line of a CSV record is a hundred bytes or so.
    if constexpr (sizeof(Char) == 1) {
        const __m128i crs = _mm_set1_epi8('\r');
        const __m128i lfs = _mm_set1_epi8('\n');
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const int ends =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, crs), _mm_cmpeq_epi8(chunk, lfs)));
            if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(ends)));
        }
    }
#endif
    if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            if (const std::uint64_t ends = lineEndBytes(word); ends != 0)
                return i + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
        }
    }
    while (i < text.size() && !isLineEnd(text[i])) ++i;
    return i;
}

// The position just past the last line end of bytes, or 0 where there is
// none.
inline std::size_t afterLastLineEnd(std::string_view bytes) {
    const std::size_t last = bytes.find_last_of("\r\n");
    return last == std::string_view::npos ? 0 : last + 1;
}

// The number of lines that bytes complete, where they begin at the start of
// a line: the line ends in them.
std::size_t countLineEnds(std::string_view bytes);

}  // namespace numvora::textio
