/*
 * Converts text between UTF-8, UTF-16 code units and UTF-16 bytes, and tells whether bytes are
 * well-formed UTF-8. The check and the UTF-8 decoder both handle ASCII themselves and leave other
 * bytes to one sequence parser, so they agree on what is malformed. The converters append to what
 * the output already holds. Malformed UTF-8, an odd last byte and, on the way to UTF-8, an
 * unpaired surrogate become U+FFFD; the two UTF-16 byte converters pass surrogates through
 * unchecked.
 */
#include "textio/unicode_forms.h"

#include <cstdint>

namespace numvora::textio {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Needs c to be at most U+10FFFF, which the lead byte limits ensure. U+1F600 less 0x10000 is
// 0xF600, giving D83D from the upper bits and DE00 from the lower ten.
void appendCodePoint(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

constexpr bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// What a lead byte allows (Unicode Table 3-7): the length of its sequence (0
// for a byte that begins none) and the range of the sequence's second byte.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Utf8Lead utf8Lead(unsigned char b) {
    Utf8Lead lead;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        lead.length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        lead.length = 3;
        // Below A0 the sequence would be an overlong form of a character under U+0800; after ED, a
        // second byte above 9F would give a surrogate.
        if (b == 0xE0) lead.low = 0xA0;
        if (b == 0xED) lead.high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        lead.length = 4;
        // Below 90 the value would fit in three bytes; after F4, anything above 8F would pass
        // U+10FFFF.
        if (b == 0xF0) lead.low = 0x90;
        if (b == 0xF4) lead.high = 0x8F;
    }
    return lead;
}

// The sequence that starts with the byte at i (not ASCII), taken as far as
// it is well formed: a broken one ends before the first byte out of place
// (one replacement character each), or where the bytes end (cutOff).
struct Utf8Sequence {
    // Starts at 1 so that a caller stepping by length moves on even past a byte that begins
    // nothing.
    std::size_t length = 1;
    bool wellFormed = false;
    bool cutOff = false;
    char32_t codePoint = 0;
};

constexpr Utf8Sequence utf8SequenceAt(const unsigned char* data, std::size_t size, std::size_t i) {
    const auto [length, low, high] = utf8Lead(data[i]);
    Utf8Sequence sequence;
    if (length == 0) return sequence;
    // Keeps the payload bits of the lead byte. For E3 81 82 the mask is 0F, and the value grows
    // from 3 to C1 to U+3042.
    sequence.codePoint = data[i] & (0x7F >> length);
    for (; sequence.length < length; ++sequence.length) {
        if (i + sequence.length >= size) {
            sequence.cutOff = true;
            return sequence;
        }
        const unsigned char next = data[i + sequence.length];
        const bool inRange = sequence.length == 1 ? (next >= low && next <= high) : isContinuation(next);
        // The offending byte is not counted in length: E3 81 0A stops at length 2, and the line
        // feed is read next as itself.
        if (!inRange) return sequence;
        sequence.codePoint = (sequence.codePoint << 6) | (next & 0x3F);
    }
    sequence.wellFormed = true;
    return sequence;
}

}  // namespace

bool isWellFormedUtf8(std::string_view bytes, bool cutOffAtEnd) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAt(data, size, i);
        // cutOff is set only when the bytes run out, so nothing is left to check. E3 81 passes if
        // cutOffAtEnd is true; E3 41 fails either way.
        if (!sequence.wellFormed) return sequence.cutOff && cutOffAtEnd;
        i += sequence.length;
    }
    return true;
}

void appendUtf8AsUtf16(std::string_view bytes, std::u16string& out) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = data[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8SequenceAt(data, size, i);
        if (sequence.wellFormed) {
            appendCodePoint(sequence.codePoint, out);
        } else {
            out.push_back(kReplacement);
        }
        i += sequence.length;
    }
}

// The bytes 30 42 become U+3042 when bigEndian is true and U+4230 otherwise. A byte order mark is
// not removed.
void appendUtf16BytesAsUtf16(std::string_view bytes, bool bigEndian, std::u16string& out) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t pairs = bytes.size() / 2;
    out.reserve(out.size() + pairs + 1);
    for (std::size_t i = 0; i < pairs; ++i) {
        const unsigned first = data[2 * i], second = data[2 * i + 1];
        out.push_back(static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first));
    }
    if (bytes.size() % 2 != 0) out.push_back(kReplacement);
}

void appendUtf16AsLittleEndianBytes(std::u16string_view text, std::string& out) {
    std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    for (const char16_t c : text) {
        out[at++] = static_cast<char>(c & 0xFF);
        out[at++] = static_cast<char>(c >> 8);
    }
}

void appendUtf16AsUtf8(std::u16string_view text, std::string& out) {
    const std::size_t size = text.size();
    // Written into room for the longest form (three bytes a unit), then cut
    // to what was written.
    std::size_t at = out.size();
    out.resize(at + 3 * size);
    // Taken after the resize, which may move the buffer.
    char* target = out.data();
    const auto put = [&](char32_t byte) { target[at++] = static_cast<char>(byte); };
    for (std::size_t i = 0; i < size; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            put(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // The bound is tested before the next unit is read, so a high surrogate at the end
            // counts as unpaired.
            const bool paired = c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (paired) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        }
        if (c < 0x800) {
            put(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
        } else {  // from two units: four bytes
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
        }
        // The last byte of each non-ASCII form, whichever branch wrote the bytes before it.
        put(0x80 | (c & 0x3F));
    }
    out.resize(at);
}

}  // namespace numvora::textio
