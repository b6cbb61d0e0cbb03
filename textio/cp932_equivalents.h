// Characters that Mac and Linux input methods (and text from the web) type
// where Windows code page 932 has a character of its own: the JIS wave dash
// where Windows has the full-width tilde, the minus sign where it has the
// full-width hyphen-minus, and so on.  Both codecs write them as that
// character's bytes, as glibc's iconv does, before the platform's conversion
// sees them (Windows' own conversion would write "?" for the first four), so
// that a user's 〜 is saved as 〜 and both builds write the same bytes.
// Reading is not affected: 81 60 still reads as U+FF5E.
#pragma once

#include <array>
#include <string>

namespace numvora::textio {

struct Cp932Equivalent {
    char16_t character;
    char lead;
    char trail;
};

inline constexpr std::array kCp932Equivalents = {
    Cp932Equivalent{u'\u301C', '\x81', '\x60'},  // WAVE DASH, as U+FF5E FULLWIDTH TILDE
    Cp932Equivalent{u'\u2212', '\x81', '\x7C'},  // MINUS SIGN, as U+FF0D FULLWIDTH HYPHEN-MINUS
    Cp932Equivalent{u'\u2016', '\x81', '\x61'},  // DOUBLE VERTICAL LINE, as U+2225 PARALLEL TO
    Cp932Equivalent{u'\u2014', '\x81', '\x5C'},  // EM DASH, as U+2015 HORIZONTAL BAR
    Cp932Equivalent{u'\u00A2', '\x81', '\x91'},  // CENT SIGN, as U+FFE0 FULLWIDTH CENT SIGN
    Cp932Equivalent{u'\u00A3', '\x81', '\x92'},  // POUND SIGN, as U+FFE1 FULLWIDTH POUND SIGN
    Cp932Equivalent{u'\u00AC', '\x81', '\xCA'},  // NOT SIGN, as U+FFE2 FULLWIDTH NOT SIGN
};
static_assert(kCp932Equivalents.size() == 7, "one row per character; update the tests with the table");

// The table's lowest and highest characters: most text (ASCII, kana,
// kanji) lies outside them and is passed over by two comparisons.
inline constexpr char16_t kLowestCp932Equivalent = [] {
    char16_t lowest = kCp932Equivalents.front().character;
    for (const auto& row : kCp932Equivalents) lowest = row.character < lowest ? row.character : lowest;
    return lowest;
}();
inline constexpr char16_t kHighestCp932Equivalent = [] {
    char16_t highest = kCp932Equivalents.front().character;
    for (const auto& row : kCp932Equivalents) highest = row.character > highest ? row.character : highest;
    return highest;
}();

// The row of c, or nullptr.
constexpr const Cp932Equivalent* cp932EquivalentOf(char16_t c) {
    if (c < kLowestCp932Equivalent || c > kHighestCp932Equivalent) return nullptr;
    for (const auto& row : kCp932Equivalents) {
        if (row.character == c) return &row;
    }
    return nullptr;
}
inline void appendCp932Bytes(const Cp932Equivalent& row, std::string& out) {
    out.push_back(row.lead);
    out.push_back(row.trail);
}
static_assert(cp932EquivalentOf(u'\u301C')->trail == '\x60' && cp932EquivalentOf(u'\uFF5E') == nullptr);

}  // namespace numvora::textio
