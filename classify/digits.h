// The digits of a number text: the ASCII digits and the full-width digits
// ０ to ９ (U+FF10 to U+FF19), each read as its value.
#pragma once

namespace numvora::classify {

inline constexpr int kNotADigit = -1;

constexpr int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'\uFF10' && c <= u'\uFF19') return c - u'\uFF10';
    return kNotADigit;
}

constexpr bool isDigit(char16_t c) { return digitValue(c) != kNotADigit; }

}  // namespace numvora::classify
