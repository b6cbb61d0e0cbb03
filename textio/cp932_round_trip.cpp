#include "textio/cp932_round_trip.h"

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

// Past the run of ASCII bytes from i, which comes back as it is (a number,
// an address in mail): sixteen bytes at a time where SSE2 is, else eight.
std::size_t afterAsciiRun(const unsigned char* b, std::size_t i, std::size_t size) {
#ifdef __SSE2__
    for (; i + 16 <= size; i += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        if (high != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(high)));
    }
#else
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, b + i, 8);
        if ((word & 0x8080808080808080U) != 0) break;
    }
#endif
    while (i < size && b[i] < 0x80) ++i;
    return i;
}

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
}

bool Cp932RoundTrip::keeps(std::string_view bytes) const {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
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
}

}  // namespace numvora::textio
