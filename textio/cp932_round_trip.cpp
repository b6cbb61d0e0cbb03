#include "textio/cp932_round_trip.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "textio/cp932_boundary.h"
#include "textio/record_bytes.h"

namespace numvora::textio {
namespace {

// A lead byte whose row is kanji from end to end: every trail byte with it
// is a character.
constexpr bool fillsKanjiRow(unsigned lead) {
    return (lead >= 0x89 && lead <= 0x9F && lead != 0x98) || (lead >= 0xE0 && lead <= 0xE9);
}

#ifdef __SSE2__
// Of count bytes from w (up to 64, as if zeros followed), bit k for byte
// k: what each byte may be in a character.
struct WindowBytes {
    std::uint64_t high = 0;          // 80 to FF
    std::uint64_t leadCapable = 0;   // 81 to 9F, E0 to FC
    std::uint64_t kanjiLead = 0;     // 89 to 97, 99 to 9F, E0 to E9, as fillsKanjiRow
    std::uint64_t trailCapable = 0;  // 40 to 7E, 80 to FC
    std::uint64_t kana = 0;          // A1 to DF: half-width katakana
};

WindowBytes windowBytes(const unsigned char* w, std::size_t count) {
    // Whether each byte is in first to last: a signed compare once first is
    // moved to -128.
    const auto in = [](__m128i v, int first, int last) {
        const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - first)));
        return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + last - first + 1)));
    };
    const auto put = [](std::uint64_t& mask, __m128i bytes, int shift) {
        mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(bytes))} << shift;
    };
    WindowBytes window;
    // Sixteen bytes at a time, as many as there are: the last few are read
    // from a copy, with zeros after them.
    for (int k = 0; 16 * static_cast<std::size_t>(k) < count; ++k) {
        const std::size_t from = 16 * static_cast<std::size_t>(k);
        std::array<unsigned char, 16> last{};
        const unsigned char* chunk = w + from;
        if (count - from < 16)
            chunk = static_cast<unsigned char*>(std::memcpy(last.data(), chunk, count - from));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        const int shift = 16 * k;
        // Sixteen ASCII bytes (a number, an address in mail) lead nothing
        // and are nothing alone; only the first may be a trail, of a lead
        // before them.
        if (_mm_movemask_epi8(v) == 0) {
            if (chunk[0] >= 0x40 && chunk[0] != 0x7F) window.trailCapable |= std::uint64_t{1} << shift;
            continue;
        }
        put(window.high, v, shift);
        put(window.leadCapable, _mm_or_si128(in(v, 0x81, 0x9F), in(v, 0xE0, 0xFC)), shift);
        const __m128i not98 = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x98)));
        put(window.kanjiLead, _mm_or_si128(_mm_andnot_si128(not98, in(v, 0x89, 0x9F)), in(v, 0xE0, 0xE9)),
            shift);
        put(window.trailCapable, _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)), in(v, 0x40, 0xFC)),
            shift);
        put(window.kana, in(v, 0xA1, 0xDF), shift);
    }
    return window;
}
#else
// Past the run of ASCII bytes from i, which comes back as it is (a number,
// an address in mail), eight bytes at a time.
std::size_t afterAsciiRun(const unsigned char* b, std::size_t i, std::size_t size) {
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, b + i, 8);
        if ((word & 0x8080808080808080U) != 0) break;
    }
    while (i < size && b[i] < 0x80) ++i;
    return i;
}
#endif

}  // namespace

Cp932RoundTrip::Cp932RoundTrip(Cp932Codec& codec) {
    std::u16string text;
    std::string again;
    const auto learn = [&](std::string_view bytes, std::size_t index) {
        text.clear();
        again.clear();
        codec.decode(bytes, text);
        if (text.size() != 1 || text.front() == u'\uFFFD') return;
        if (appendEncoded(text, TextEncoding::Cp932, codec, again) || again != bytes) return;
        kept_.set(index);
    };
    for (unsigned byte = 0; byte < 0x100; ++byte) {
        const char single = static_cast<char>(byte);
        if (byte < 0x80) {
            kept_.set(byte);
        } else if (!isCp932LeadByte(static_cast<unsigned char>(byte))) {
            learn(std::string_view(&single, 1), byte);
            continue;
        }
        if (!isCp932LeadByte(static_cast<unsigned char>(byte))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char pair[2] = {single, static_cast<char>(trail)};
            learn(std::string_view(pair, 2), byte * 0x100 + trail);
        }
    }
    kanjiAndKanaKept_ = true;
    for (unsigned byte = 0xA1; byte <= 0xDF; ++byte) kanjiAndKanaKept_ = kanjiAndKanaKept_ && kept_[byte];
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        if (!fillsKanjiRow(lead)) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (isCp932TrailByte(static_cast<unsigned char>(trail)))
                kanjiAndKanaKept_ = kanjiAndKanaKept_ && kept_[lead * 0x100 + trail];
        }
    }
}

bool Cp932RoundTrip::keeps(std::string_view bytes) const {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
#ifdef __SSE2__
    // Sixty-four bytes at a time, with no branch on each character's length
    // and no chain from one character's start to the next.  A byte that
    // cannot lead a pair ends a character, so in each run of bytes that can,
    // counted from a character's start, leads and trails alternate, and a
    // run of odd length ends with a lead whose trail is the byte after it,
    // ASCII or not (95 5C).  The trails of a window come from the run starts
    // at odd offsets: adding them to the run clears those runs and flips
    // which offsets are trails; the sum's carry is a trail that is the next
    // window's first byte.  A kanji or half-width katakana needs no look-up
    // where the codec keeps them all; each other pair and byte above 7F is
    // looked up on its own, whatever the others gave.
    constexpr std::uint64_t even = 0x5555555555555555U;
    const std::uint64_t surelyKept = kanjiAndKanaKept_ ? ~std::uint64_t{0} : 0;
    std::uint64_t trailFirst = 0;  // the window starts with the trail of the last lead before it
    bool kept = true;
    for (std::size_t at = 0; at < size; at += 64) {
        // A window that is not the last has the byte after it, the trail of
        // a lead at its end.
        const std::size_t count = std::min<std::size_t>(size - at, 64);
        const WindowBytes window = windowBytes(b + at, count);
        if (window.high == 0) {  // ASCII only, its first byte checked already if it was a trail
            trailFirst = 0;
            continue;
        }
        const std::uint64_t capable = window.leadCapable & ~trailFirst;
        const std::uint64_t follows = capable << 1 | trailFirst;
        const std::uint64_t oddStarts = capable & ~even & ~follows;
        const std::uint64_t sum = oddStarts + capable;
        const std::uint64_t trails = (even ^ (sum << 1)) & follows;
        trailFirst = sum < oddStarts ? 1U : 0U;
        std::uint64_t leads = capable & ~trails;
        // A lead byte last is cut off; any other has its trail in bytes.
        const std::uint64_t cutOff = at + 64 >= size ? leads & std::uint64_t{1} << (count - 1) : 0;
        kept &= cutOff == 0;
        leads &= ~cutOff & ~(window.kanjiLead & window.trailCapable >> 1 & surelyKept);
        const auto* w = b + at;
        for (; leads != 0; leads &= leads - 1) {
            const auto k = static_cast<unsigned>(std::countr_zero(leads));
            kept &= kept_[w[k] * 0x100U + w[k + 1]];
        }
        for (std::uint64_t singles =
                 window.high & ~window.leadCapable & ~trails & ~(window.kana & surelyKept);
             singles != 0; singles &= singles - 1) {
            kept &= kept_[w[std::countr_zero(singles)]];
        }
        if (!kept) return false;
    }
    return true;
#else
    std::size_t i = 0;
    while (i < size) {
        if (b[i] < 0x80) {
            i = afterAsciiRun(b, i, size);
            continue;
        }
        // A run of other characters (names, addresses) goes without a
        // branch on each one's length: a lead byte takes its trail (none, 0,
        // past the end, which no pair keeps), any other byte stands alone.
        do {
            const unsigned lead = isCp932LeadByte(b[i]) ? 1U : 0U;
            const unsigned trail = i + 1 < size ? b[i + 1] : 0U;
            const std::size_t index = lead != 0 ? b[i] * 0x100U + trail : b[i];
            if (!kept_[index]) return false;
            i += 1 + lead;
        } while (i < size && b[i] >= 0x80);
    }
    return true;
#endif
}

}  // namespace numvora::textio
