#include "textio/cp932_round_trip.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "textio/cp932_boundary.h"
#include "textio/record_bytes.h"

namespace numvora::textio {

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
    const std::size_t size = bytes.size();
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            // ASCII comes back as it is: a run of it (a number, an address
            // in mail) is passed eight bytes at a time.
            for (std::uint64_t word = 0; i + 9 <= size; i += 8) {
                std::memcpy(&word, bytes.data() + i + 1, 8);
                if ((word & 0x8080808080808080U) != 0) break;
            }
            continue;
        }
        std::size_t index = byte;
        if (isCp932LeadByte(byte)) {
            if (++i == size) return false;
            index = index * 0x100 + static_cast<unsigned char>(bytes[i]);
        }
        if (!kept_[index]) return false;
    }
    return true;
}

}  // namespace numvora::textio
