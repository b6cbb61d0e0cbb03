// Which code page 932 text comes out of decoding and encoding again as the
// very bytes it came in: such text can be copied to code page 932 output as
// it is, without the converter.  Not every character can: a few have two
// codes, of which encoding writes one, and a byte sequence that is not a
// character becomes U+FFFD.
#pragma once

#include <bitset>
#include <string_view>

#include "textio/text_codec.h"

namespace numvora::textio {

class Cp932RoundTrip {
public:
    // Learns every character's round trip from the codec, once.
    explicit Cp932RoundTrip(Cp932Codec& codec);
    // Whether bytes, whole characters of code page 932, decode and encode
    // again to themselves.
    bool keeps(std::string_view bytes) const;

private:
    std::bitset<0x10000> kept_;  // a single byte at its value, a pair at lead * 256 + trail
    // Whether every half-width katakana and every pair in the rows filled
    // with kanji is kept: most of a name or an address, then never looked up.
    bool kanjiAndKanaKept_ = false;
};

}  // namespace numvora::textio
