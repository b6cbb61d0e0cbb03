// Conversion between Unicode and Windows code page 932, behind one small
// interface: ICU on Linux, the platform's own conversion on Windows.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace numvora::textio {

// The first character that code page 932 cannot hold.
struct EncodeFailure {
    std::size_t position = 0;  // in UTF-16 code units of the text given
    char32_t character = 0;
};

class Cp932Codec {
public:
    virtual ~Cp932Codec() = default;
    // Appends the decoded text of bytes; an invalid sequence becomes a
    // substitution character, never lost silently from the line count.
    virtual void decode(std::string_view bytes, std::u16string& out) = 0;
    // Appends the code page 932 bytes of text, or reports the first character
    // it cannot hold (out is then unspecified).
    virtual std::optional<EncodeFailure> encode(std::u16string_view text, std::string& out) = 0;
};

std::unique_ptr<Cp932Codec> makeCp932Codec();

// Windows' code page 932 has five single bytes that the published table
// leaves undefined: 80 is U+0080, A0 and FD to FF are U+F8F0 to U+F8F3.  Both
// codecs map them so, in both directions, so that a file holding them reads
// and saves to the same bytes on every platform.
constexpr bool isWindowsOnlyByte(unsigned char b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }
constexpr char16_t windowsOnlyCharacter(unsigned char b) {
    return b == 0x80 ? u'\u0080' : b == 0xA0 ? u'\uF8F0' : static_cast<char16_t>(0xF8F1 + (b - 0xFD));
}
constexpr bool isWindowsOnlyCharacter(char16_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }
constexpr char windowsOnlyByte(char16_t c) {
    return static_cast<char>(c == 0x0080 ? 0x80 : c == 0xF8F0 ? 0xA0 : 0xFD + (c - 0xF8F1));
}
static_assert(windowsOnlyCharacter(0xFF) == u'\uF8F3' && windowsOnlyByte(u'\uF8F1') == '\xFD');

// Appends the code page 932 bytes of text with "?" for each character that
// code page 932 cannot hold (a surrogate pair counts as one), and returns the
// first such character, if any, so that the caller can say so.
std::optional<EncodeFailure> encodeReplacingUnholdable(Cp932Codec& codec, std::u16string_view text,
                                                       std::string& out,
                                                       std::size_t* replacedCount = nullptr);

}  // namespace numvora::textio
