#include "textio/line_encoding.h"

#include <algorithm>
#include <cstddef>

#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

// Whether every non-ASCII byte lies in A1 to DF: code page 932 reads the
// line as ASCII and half-width katakana, and UTF-8, where it is well-formed
// at all, as two-byte characters from U+00A1 to U+07FF.
bool onlyHalfWidthBytes(std::string_view line) {
    return std::ranges::all_of(line, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 || (b >= 0xA1 && b <= 0xDF);
    });
}

constexpr bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
constexpr bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

enum class Kind : std::uint8_t { LatinLetter, Symbol, Greek, Cyrillic, Other };

constexpr Kind kindOf(char16_t c) {
    if (c == 0xD7 || c == 0xF7 || (c >= 0xA1 && c <= 0xBF)) return Kind::Symbol;
    if (c >= 0xC0 && c <= 0x24F) return Kind::LatinLetter;
    if (c >= 0x386 && c <= 0x3CE) return Kind::Greek;
    if (c >= 0x400 && c <= 0x45F) return Kind::Cyrillic;
    return Kind::Other;
}

constexpr bool isUpper(char16_t c, Kind kind) { return kind == Kind::Greek ? c <= 0x3AB : c <= 0x42F; }

// What the UTF-8 reading of a line of two-byte characters looks like.
enum class Reading : std::uint8_t {
    LatinNames,          // each accented letter within a word of ASCII letters (Müller, José)
    GreekCyrillicNames,  // capitalized words of one script (Соколов), and perhaps Latin names
    Implausible,         // single letters, mixed scripts, Armenian, Hebrew, ... (ﾕｷ as շ)
};

Reading utf8ReadingOf(std::u16string_view text) {
    bool greekOrCyrillic = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] >= 0x80) ++i;
        const std::u16string_view run = text.substr(start, i - start);
        const char16_t before = start > 0 ? text[start - 1] : u' ';
        const char16_t after = i < text.size() ? text[i] : u' ';
        const bool besideLetter = isAsciiLetter(before) || isAsciiLetter(after);
        const Kind first = kindOf(run[0]);
        if (first == Kind::Greek || first == Kind::Cyrillic) {
            // A word of its own, capitalized: Ян, Соколов, Σοφία.
            if (besideLetter || run.size() < 2 || !isUpper(run[0], first)) return Reading::Implausible;
            for (const char16_t c : run.substr(1)) {
                if (kindOf(c) != first || isUpper(c, first)) return Reading::Implausible;
            }
            greekOrCyrillic = true;
            continue;
        }
        bool letters = false;
        for (const char16_t c : run) {
            const Kind kind = kindOf(c);
            if (kind != Kind::LatinLetter && kind != Kind::Symbol) return Reading::Implausible;
            letters = letters || kind == Kind::LatinLetter;
        }
        // Accented letters stand in words of ASCII letters; signs beside
        // figures or letters (25°C), or several together (£¬, which code
        // page 932 would read as ﾂ｣ﾂｬ).  A lone sign is ﾂ and a kana: ﾂｷ is ·.
        const bool anchored =
            besideLetter || (!letters && (isAsciiDigit(before) || isAsciiDigit(after) || run.size() >= 2));
        if (!anchored) return Reading::Implausible;
    }
    return greekOrCyrillic ? Reading::GreekCyrillicNames : Reading::LatinNames;
}

// Whether a line of half-width bytes, well-formed UTF-8 and read so, is
// UTF-8 rather than code page 932 half-width katakana.
bool readsAsUtf8(std::u16string_view utf8Reading, TextLeaning leaning) {
    switch (utf8ReadingOf(utf8Reading)) {
        case Reading::LatinNames: return true;
        case Reading::GreekCyrillicNames: return leaning != TextLeaning::Japanese;
        case Reading::Implausible: return leaning == TextLeaning::European;
    }
    return false;
}

TextLeaning leaningOf(std::u16string_view utf8Reading) {
    if (std::ranges::any_of(utf8Reading, [](char16_t c) { return c >= 0x3000; }))
        return TextLeaning::Japanese;
    if (std::ranges::any_of(utf8Reading, [](char16_t c) { return c >= 0xC0 && c <= 0x4FF; }))
        return TextLeaning::European;
    return TextLeaning::None;
}

}  // namespace

InputJudgement judgeFirstLine(std::string_view line, char before, bool cutOff) {
    if (!isWellFormedUtf8(line, cutOff)) return {LineEncoding::Cp932, TextLeaning::Japanese};
    std::u16string text;
    if (before != 0) text.push_back(static_cast<unsigned char>(before));
    appendUtf8AsUtf16(line, text);
    if (onlyHalfWidthBytes(line) && !readsAsUtf8(text, TextLeaning::None))
        return {LineEncoding::Cp932, TextLeaning::Japanese};
    return {LineEncoding::Utf8, leaningOf(text)};
}

std::optional<LineEncoding> readingToldByBytes(std::string_view line, InputJudgement input,
                                               LineSwitch allowed) {
    if (allowed == LineSwitch::Never) return input.encoding;
    if (isWellFormedUtf8(line, false)) {
        if (allowed == LineSwitch::WhenInvalidOrImplausible && onlyHalfWidthBytes(line)) return std::nullopt;
        return input.encoding == LineEncoding::Cp932 && allowed == LineSwitch::WhenInvalid
                   ? LineEncoding::Cp932
                   : LineEncoding::Utf8;
    }
    if (input.encoding == LineEncoding::Cp932) return LineEncoding::Cp932;
    return std::nullopt;
}

LineEncoding decodeLine(std::string_view line, InputJudgement input, LineSwitch allowed, Cp932Codec& codec,
                        std::u16string& out) {
    const std::size_t start = out.size();
    const auto asCp932 = [&] {
        codec.decode(line, out);
        return LineEncoding::Cp932;
    };
    const auto asUtf8 = [&] {
        appendUtf8AsUtf16(line, out);
        return LineEncoding::Utf8;
    };
    if (const std::optional<LineEncoding> told = readingToldByBytes(line, input, allowed))
        return *told == LineEncoding::Utf8 ? asUtf8() : asCp932();
    if (isWellFormedUtf8(line, false)) {  // valid in both, and only half-width bytes: weighed
        asUtf8();
        if (readsAsUtf8(std::u16string_view(out).substr(start), input.leaning)) return LineEncoding::Utf8;
        out.resize(start);
        return asCp932();
    }
    // A line of a UTF-8 input invalid in UTF-8: code page 932 where its
    // published table reads the line whole (code page 932 itself holds no
    // U+FFFD); the bytes only Windows maps are broken UTF-8 far more often
    // than text.
    asCp932();
    const std::u16string_view read = std::u16string_view(out).substr(start);
    if (std::ranges::none_of(read, [](char16_t c) { return c == u'\uFFFD' || isWindowsOnlyCharacter(c); }))
        return LineEncoding::Cp932;
    out.resize(start);
    return asUtf8();
}

}  // namespace numvora::textio
