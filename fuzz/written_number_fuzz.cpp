// Fuzz target: the reading of written numbers on arbitrary UTF-16 text.
//
// Input layout: byte 0 chooses narrow or wide text; the rest is the text
// (UTF-16LE when wide; when narrow one character a byte, the upper half
// mapped onto the characters that matter to the reading: digits of both
// widths, blanks, dashes, dots, parentheses, slashes and signs).
//
// Properties: no crash; the reading is never longer than the text; it is the
// text as written, or it holds no separator and no full-width digit; digits
// of either width lead to the same outcome of the check; a text of ASCII
// digits alone without an international prefix reads as itself, and so it
// does with separators between its digits, up to eleven of them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "classify/check.h"
#include "classify/written_number.h"
#include "fuzz/require.h"

namespace {

using namespace numvora::classify;

using numvora::fuzz::require;

constexpr std::array<char16_t, 32> kNarrowUpper{
    u'０',     u'１',     u'２', u'８', u'９', u'\u3000', u' ',  u'\t', u'-',      u'－',     u'\u2010',
    u'\u2015', u'\u2212', u'ー', u'ｰ',  u'.',  u'．',     u'・', u'(',  u')',      u'（',     u'）',
    u'/',      u'／',     u'+',  u'＋', u'8',  u'1',      u'0',  u'x',  u'\u30FB', u'\uFF65',
};

bool isSeparatorOrWideDigit(char16_t c) {
    return std::u16string_view(u" \u3000\t-－\u2010\u2011\u2012\u2013\u2014\u2015\u2212ーｰ.．・･()（）")
                   .find(c) != std::u16string_view::npos ||
           (c >= u'０' && c <= u'９');
}

char16_t toAsciiDigit(char16_t c) {
    return (c >= u'０' && c <= u'９') ? static_cast<char16_t>(c - u'０' + u'0') : c;
}

bool sameOutcome(std::u16string_view a, std::u16string_view b) {
    const Outcome x = classifyNumber(a), y = classifyNumber(b);
    return x.error == y.error && x.code == y.code;
}

bool asciiDigitsOnly(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return !text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool narrow = (data[0] & 1U) != 0;
    std::u16string text;
    for (std::size_t i = 1; i < size && text.size() < kMaxCheckedLength; i += narrow ? 1 : 2) {
        if (narrow) {
            text.push_back(data[i] < 0x80 ? static_cast<char16_t>(data[i])
                                          : kNarrowUpper[data[i] % kNarrowUpper.size()]);
        } else if (i + 1 < size) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    }

    std::u16string read;
    readWrittenNumber(text, read);
    require(read.size() <= text.size(), "the reading is never longer than the text");
    if (read != text) {
        for (const char16_t c : read) {
            require(!isSeparatorOrWideDigit(c), "a reading holds no separator and no full-width digit");
        }
    }

    std::u16string ascii = text;
    for (auto& c : ascii) c = toAsciiDigit(c);
    std::u16string asciiRead;
    readWrittenNumber(ascii, asciiRead);
    require(sameOutcome(read, asciiRead), "digits of either width lead to the same outcome");

    if (asciiDigitsOnly(text) && !text.starts_with(u"81") && !text.starts_with(u"0081") &&
        !text.starts_with(u"01081")) {
        require(read == text, "digits alone read as themselves");
        if (text.size() <= 11) {
            std::u16string spaced;
            for (const char16_t c : text) spaced.append(spaced.empty() ? u"" : u" - ").push_back(c);
            readWrittenNumber(spaced, read);
            require(read == text, "separators between digits go");
        }
    }
    return 0;
}
