// Numbers as address books, customer lists and spreadsheets write them, for
// the lenient reading's tests and its benchmark's file: a bare number drawn
// at random, and that number in one of the written forms.  Every character
// of every form is one that code page 932 holds.  Only the standard library:
// the benchmarks use it too.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace numvora::testing_support {

// Each form is a layout of the same 11-digit number: randomBareNumber draws the digits, and
// writtenForm splits them and joins them again with the separators, prefix and digit width of the
// chosen form. The forms differ only in writing, so each still carries the digits of the bare
// number, though those with a country code drop the trunk 0 or put it in parentheses. The
// enumerators run from 0 without gaps, so a number below kWrittenForms can be cast to a form.
enum class WrittenForm {
    Bare,                           // 09012345678
    Hyphens,                        // 090-1234-5678
    Blanks,                         // 090 1234 5678
    Parentheses,                    // (090)1234-5678
    FullWidthDashes,                // ０９０－１２３４－５６７８
    ProlongedSoundMarks,            // 090ー1234ー5678
    FullWidthParentheses,           // （０９０）１２３４‐５６７８
    PlusBlank,                      // +81 90-1234-5678
    Plus,                           // +819012345678
    CountryCode,                    // 81-90-1234-5678
    ZeroZeroCountryCode,            // 0081-90-1234-5678
    AbroadFromTheUnitedStates,      // 010 81 90 1234 5678
    PlusTrunkZero,                  // +81 (0)90-1234-5678
    FullWidthPlusIdeographicSpace,  // ＋８１　９０１２３４５６７８
    IdeographicSpaces,              // 090　1234　5678
    Dots,                           // 090.1234.5678
    Slashes,                        // 090/1234/5678
    MiddleDots,                     // 090・1234・5678
    HorizontalBarsAmidBlanks,       // " 090―1234―5678\t"
    HalfWidthProlongedSoundMarks,   // 090ｰ1234ｰ5678
    FullWidthEnds,                  // ０９０-1234-５６７８
    FullWidthPlusAndSlashes,        // ＋81 90／1234／5678
    FullWidthDigits,                // ０９０１２３４５６７８
};
// Holds only while FullWidthDigits is the last enumerator: its value 22 gives 23 forms, and a form
// added after it would not be counted.
inline constexpr unsigned kWrittenForms = static_cast<unsigned>(WrittenForm::FullWidthDigits) + 1;

inline std::u16string fullWidth(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        // Only ASCII digits move, by their distance from 0: 5 becomes U+FF15. Signs and blanks
        // pass unchanged, so a caller that wants them full-width must pass them so.
        out += (c >= u'0' && c <= u'9') ? static_cast<char16_t>(u'\uFF10' + (c - u'0')) : c;
    }
    return out;
}

// A number of 11 digits, of one of the four ranges, drawn from random.
inline std::u16string randomBareNumber(std::mt19937& random) {
    // The first draw picks the head and eight more give the digits. Plain remainders of mt19937
    // output, unlike the standard distributions, give the same numbers for the same seed with
    // every standard library.
    static constexpr const char16_t* kHeads[] = {u"090", u"080", u"070", u"020"};
    std::u16string bare = kHeads[random() % 4];
    for (int i = 0; i < 8; ++i) bare += static_cast<char16_t>(u'0' + random() % 10);
    return bare;
}

inline std::u16string writtenForm(const std::u16string& bare, WrittenForm form) {
    // Needs the 11 digits of a bare number: 09012345678 gives 090, 1234 and 5678. With fewer than
    // 7 characters substr throws std::out_of_range.
    const std::u16string head = bare.substr(0, 3), middle = bare.substr(3, 4), tail = bare.substr(7);
    const std::u16string national = bare.substr(1);     // without the trunk 0
    const std::u16string code = national.substr(0, 2);  // 90 of 090
    const auto grouped = [&](std::u16string_view separator) {
        // The separator is made a string first, since a string and a string_view may have no
        // operator+.
        return head + std::u16string(separator) + middle + std::u16string(separator) + tail;
    };
    switch (form) {
        case WrittenForm::Bare: return bare;
        case WrittenForm::Hyphens: return grouped(u"-");
        case WrittenForm::Blanks: return grouped(u" ");
        case WrittenForm::Parentheses: return u"(" + head + u")" + middle + u"-" + tail;
        case WrittenForm::FullWidthDashes: return fullWidth(grouped(u"\uFF0D"));
        case WrittenForm::ProlongedSoundMarks: return grouped(u"\u30FC");
        case WrittenForm::FullWidthParentheses:
            // The hyphen U+2010 is no digit, so fullWidth leaves it as it is.
            return fullWidth(u"\uFF08" + head + u"\uFF09" + middle + u"\u2010" + tail);
        case WrittenForm::PlusBlank: return u"+81 " + code + u"-" + middle + u"-" + tail;
        case WrittenForm::Plus: return u"+81" + national;
        case WrittenForm::CountryCode: return u"81-" + code + u"-" + middle + u"-" + tail;
        case WrittenForm::ZeroZeroCountryCode: return u"0081-" + code + u"-" + middle + u"-" + tail;
        case WrittenForm::AbroadFromTheUnitedStates: return u"010 81 " + code + u" " + middle + u" " + tail;
        case WrittenForm::PlusTrunkZero: return u"+81 (0)" + code + u"-" + middle + u"-" + tail;
        // The digits 81 go through fullWidth together with the national number, so no ASCII digit
        // is left.
        case WrittenForm::FullWidthPlusIdeographicSpace: return u"\uFF0B" + fullWidth(u"81\u3000" + national);
        case WrittenForm::IdeographicSpaces: return grouped(u"\u3000");
        case WrittenForm::Dots: return grouped(u".");
        case WrittenForm::Slashes: return grouped(u"/");
        case WrittenForm::MiddleDots: return grouped(u"\u30FB");
        case WrittenForm::HorizontalBarsAmidBlanks: return u" " + grouped(u"\u2015") + u"\t";
        case WrittenForm::HalfWidthProlongedSoundMarks: return grouped(u"\uFF70");
        // The middle group and both hyphens stay ASCII, which mixes two digit widths in one
        // number.
        case WrittenForm::FullWidthEnds: return fullWidth(head) + u"-" + middle + u"-" + fullWidth(tail);
        case WrittenForm::FullWidthPlusAndSlashes:
            return u"\uFF0B81 " + code + u"\uFF0F" + middle + u"\uFF0F" + tail;
        case WrittenForm::FullWidthDigits: return fullWidth(bare);
    }
    // Reached only by a value that is no enumerator, such as 23 cast to WrittenForm; the bare
    // number comes back unchanged.
    return bare;
}

}  // namespace numvora::testing_support
