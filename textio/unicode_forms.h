// Conversions between the Unicode encoding forms (UTF-8, UTF-16 in either
// byte order).  Unlike code page 932 these need no table, so they are done
// here rather than behind the platform's converter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace numvora::textio {

constexpr bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether text[i] and text[i + 1] are the two halves of one character.
constexpr bool startsSurrogatePair(std::u16string_view text, std::size_t i) {
    return i + 1 < text.size() && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1]);
}

// The character that starts at text[i]: a surrogate pair's code point, or
// the code unit itself (an unpaired half included).
constexpr char32_t codePointAt(std::u16string_view text, std::size_t i) {
    if (!startsSurrogatePair(text, i)) return text[i];
    return 0x10000 + ((static_cast<char32_t>(text[i]) - 0xD800) << 10) +
           (static_cast<char32_t>(text[i + 1]) - 0xDC00);
}

// Appends the text of UTF-8 bytes; every ill-formed sequence (a maximal
// subpart of one) becomes U+FFFD.
void appendUtf8AsUtf16(std::string_view bytes, std::u16string& out);

// Whether bytes are well-formed UTF-8 (no overlong form, surrogate or code
// point beyond U+10FFFF).  With cutOffAtEnd, a character whose last bytes
// are missing at the very end still counts: more bytes may complete it.
bool isWellFormedUtf8(std::string_view bytes, bool cutOffAtEnd);

// Appends the text of UTF-16 bytes; an odd last byte becomes U+FFFD.
void appendUtf16BytesAsUtf16(std::string_view bytes, bool bigEndian, std::u16string& out);

// Appends the bytes of text in UTF-16 LE, as it is (no mark).
void appendUtf16AsLittleEndianBytes(std::u16string_view text, std::string& out);

// Appends the UTF-8 form of text; an unpaired surrogate becomes U+FFFD.
void appendUtf16AsUtf8(std::u16string_view text, std::string& out);

}  // namespace numvora::textio
