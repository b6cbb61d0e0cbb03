#include "classify/written_number.h"

#include <algorithm>
#include <optional>

#include "classify/digits.h"

namespace numvora::classify {
namespace {

// The ASCII digit of a digit of either width, or 0 for any other character.
constexpr char16_t asciiDigit(char16_t c) {
    return isDigit(c) ? static_cast<char16_t>(u'0' + digitValue(c)) : 0;
}

// Blanks, hyphens and dashes, dots and parentheses: what people put between
// digit groups.  The prolonged sound marks ー and ｰ stand in for a dash in
// many lists typed in kana mode.
constexpr bool isSeparator(char16_t c) {
    switch (c) {
        case u' ':
        case u'\u3000':
        case u'\t':
        case u'-':
        case u'\uFF0D':
        case u'\u2212':
        case u'\u30FC':
        case u'\uFF70':
        case u'.':
        case u'\uFF0E':
        case u'\u30FB':
        case u'\uFF65':
        case u'(':
        case u')':
        case u'\uFF08':
        case u'\uFF09': return true;
        default: return c >= u'\u2010' && c <= u'\u2015';
    }
}

constexpr bool isSlash(char16_t c) { return c == u'/' || c == u'\uFF0F'; }

bool allDigits(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

// Where the national significant number begins after an international
// prefix for Japan at the start of read, or none.  After "+81", "0081" or
// "010 81" a trunk 0 that the writer kept ("+81 (0)90", "+81 090") goes too.
// Without a sign, "81" is the country code only where a national number
// cannot be: ten digits from 1 to 9 on follow it (or a trunk 0 and ten).
std::optional<std::size_t> afterJapanPrefix(std::u16string_view read) {
    std::size_t at = 0;
    if (read.starts_with(u"+81")) {
        at = 3;
    } else if (read.starts_with(u"0081")) {
        at = 4;
    } else if (read.starts_with(u"01081")) {
        at = 5;
    } else if (read.starts_with(u"81")) {
        std::u16string_view rest = read.substr(2);
        if (rest.starts_with(u'0')) rest.remove_prefix(1);
        if (rest.size() == 10 && rest[0] != u'0' && allDigits(rest)) return read.size() - 10;
        return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (at < read.size() && read[at] == u'0') ++at;
    return at;
}

constexpr bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\t'; }

// The number inside ="…" or after a leading ', as a spreadsheet keeps a
// leading 0; else written itself.
std::u16string_view withoutSpreadsheetQuoting(std::u16string_view written) {
    std::u16string_view text = written;
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (text.size() >= 3 && text.starts_with(u"=\"") && text.ends_with(u'"'))
        return text.substr(2, text.size() - 3);
    if (text.starts_with(u'\'')) return text.substr(1);
    return written;
}

// A piece of a field that reads as a whole Japanese number: ten or eleven
// digits and nothing else.
bool isWholeNumber(std::u16string_view piece, std::u16string& scratch) {
    readWrittenNumber(piece, scratch);
    return (scratch.size() == 10 || scratch.size() == 11) && allDigits(scratch);
}

}  // namespace

void readWrittenNumber(std::u16string_view asWritten, std::u16string& read) {
    const std::u16string_view written = withoutSpreadsheetQuoting(asWritten);
    // Written straight into read's storage: the reading only drops and
    // replaces characters, so it never needs more than written's length.
    read.resize(written.size());
    char16_t* const out = read.data();
    std::size_t size = 0;
    bool sawDigit = false;
    bool gap = false;     // a separator since the last digit
    bool joined = false;  // two digit groups became one
    const std::size_t n = written.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = written[i];
        if (const char16_t digit = asciiDigit(c)) {
            joined = joined || gap;
            gap = false;
            sawDigit = true;
            out[size++] = digit;
        } else if (isSeparator(c) ||
                   (isSlash(c) && i > 0 && i + 1 < n && isDigit(written[i - 1]) && isDigit(written[i + 1]))) {
            gap = sawDigit;
        } else if ((c == u'+' || c == u'\uFF0B') && size == 0) {
            out[size++] = u'+';
        } else {
            out[size++] = c;
        }
    }
    read.resize(size);
    if (read.starts_with(u'+') && !read.starts_with(u"+81")) {
        read.assign(asWritten);  // another country's number
        return;
    }
    if (const auto at = afterJapanPrefix(read)) read.replace(0, *at, u"0");
    if (joined && read.size() > 11) read.assign(asWritten);
}

std::u16string_view separatorOfNumbers(std::u16string_view written, std::u16string& scratch) {
    // Most fields hold none of the characters that separators start with:
    // one look at each character decides for them.
    if (std::none_of(written.begin(), written.end(), [](char16_t c) {
            return c == u' ' || c == u'\r' || c == u'\n' || isSlash(c) || c == u'\u3001';
        })) {
        return {};
    }
    for (const std::u16string_view separator : {u" ::: ", u"\r\n", u"\n", u"\r"}) {
        if (written.find(separator) != std::u16string_view::npos) return separator;
    }
    for (const std::u16string_view separator : {u"/", u"\uFF0F", u"\u3001"}) {
        std::size_t at = written.find(separator);
        if (at == std::u16string_view::npos) continue;
        std::size_t start = 0;
        bool whole = true;
        for (;;) {
            const std::u16string_view piece = written.substr(start, at - start);
            if (!isWholeNumber(piece, scratch)) {
                whole = false;
                break;
            }
            if (at == written.size()) break;
            start = at + separator.size();
            at = std::min(written.find(separator, start), written.size());
        }
        if (whole) return separator;
    }
    return {};
}

}  // namespace numvora::classify
