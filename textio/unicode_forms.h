// Conversions between the Unicode encoding forms (UTF-8, UTF-16 in either
// byte order).  Unlike code page 932 these need no table, so they are done
// here rather than behind the platform's converter.
#pragma once

#include <string>
#include <string_view>

namespace numvora::textio {

// Appends the text of UTF-8 bytes; every ill-formed sequence (a maximal
// subpart of one) becomes U+FFFD.
void appendUtf8AsUtf16(std::string_view bytes, std::u16string& out);

// Appends the text of UTF-16 bytes; an odd last byte becomes U+FFFD.
void appendUtf16BytesAsUtf16(std::string_view bytes, bool bigEndian, std::u16string& out);

// Appends the UTF-8 form of text; an unpaired surrogate becomes U+FFFD.
void appendUtf16AsUtf8(std::u16string_view text, std::string& out);

}  // namespace numvora::textio
