#include "classify/check.h"

#include <array>
#include <string>

#include "classify/digits.h"
#include "classify/prefix_lookup.h"

namespace numvora::classify {

namespace {

constexpr bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

// A position's value: a digit of either width reads as itself, anything else
// as 0.
constexpr int positionValue(char16_t c) { return isDigit(c) ? digitValue(c) : 0; }

}  // namespace

TextTooLong::TextTooLong() : std::length_error(longerThanMaxCheckedLength("text")) {}

std::string overMaxCheckedLength(std::string_view subject) {
    return std::string(subject)
        .append(" (over ")
        .append(std::to_string(kMaxCheckedLength))
        .append(" characters)");
}

std::string longerThanMaxCheckedLength(std::string_view subject) {
    return std::string(subject)
        .append(" longer than ")
        .append(std::to_string(kMaxCheckedLength))
        .append(" characters");
}

std::u16string_view inputErrorMessage(InputError error) {
    switch (error) {
        case InputError::NotNumeric: return u"数字を入力してください。";
        case InputError::TooShort: return u"11桁で入力してください。";
        case InputError::BadPrefix: return u"090, 080, 070, 020で始まる番号を入力してください。";
        case InputError::BadSecondDigit: return u"2桁目は 9, 8, 7, 2のいずれかを入力してください。";
        case InputError::None: break;
    }
    return {};
}

namespace {

// The number test over either form of a text; Char is char only for text
// that is all ASCII.
template <class Char>
bool isNumericText(std::basic_string_view<Char> text) {
    const auto at = [&](std::size_t i) { return static_cast<char16_t>(text[i]); };
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(at(i))) ++i;
    if (i < n && (at(i) == u'+' || at(i) == u'-')) ++i;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < n; ++i) {
        if (isDigit(at(i))) {
            sawDigit = true;
        } else if (at(i) == u'.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    while (i < n && isBlank(at(i))) ++i;
    return sawDigit && i == n;
}

}  // namespace

bool isNumeric(std::u16string_view text) { return isNumericText(text); }

namespace {

// The range of each second digit, or none.
constexpr std::array<std::int8_t, 10> kRangeBySecondDigit = {-1, -1, 3, -1, -1, -1, -1, 2, 1, 0};
static_assert(kRangeBySecondDigit[9] == static_cast<std::int8_t>(Range::r090));
static_assert(kRangeBySecondDigit[8] == static_cast<std::int8_t>(Range::r080));
static_assert(kRangeBySecondDigit[7] == static_cast<std::int8_t>(Range::r070));
static_assert(kRangeBySecondDigit[2] == static_cast<std::int8_t>(Range::r020));

// The tests from the prefix on, once the text is numeric and long enough; d holds
// the values of the first seven of the last eleven characters.
Outcome classifyDigits(const int (&d)[7]) {
    if (d[0] != 0 || d[2] != 0) return {InputError::BadPrefix};
    const std::int8_t range = kRangeBySecondDigit[static_cast<std::size_t>(d[1])];
    if (range < 0) return {InputError::BadSecondDigit};
    return {InputError::None, lookupPrefix(static_cast<Range>(range), d[3], d[4], d[5], d[6])};
}

// The common case, eleven ASCII digits, without the general number test.
template <class Char>
bool isElevenAsciiDigits(std::basic_string_view<Char> text) {
    if (text.size() != 11) return false;
    unsigned outside = 0;
    for (const Char c : text)
        outside |= static_cast<unsigned>(static_cast<char16_t>(c) - u'0') > 9U ? 1U : 0U;
    return outside == 0;
}

template <class Char>
Outcome classifyText(std::basic_string_view<Char> carri) {
    if (carri.size() > kMaxCheckedLength) throw TextTooLong();
    const auto length = static_cast<std::int16_t>(carri.size());

    int d[7];
    if (isElevenAsciiDigits(carri)) {
        for (int i = 0; i < 7; ++i) d[i] = carri[static_cast<std::size_t>(i)] - Char('0');
        return classifyDigits(d);
    }

    if (!isNumericText(carri)) return {InputError::NotNumeric};
    if (length < 11) return {InputError::TooShort};

    // d1 to d7 sit at the 1-based positions L-10 to L-4.
    const auto digits = carri.substr(static_cast<std::size_t>(length - 11), 7);
    for (int i = 0; i < 7; ++i)
        d[i] = positionValue(static_cast<char16_t>(digits[static_cast<std::size_t>(i)]));
    return classifyDigits(d);
}

}  // namespace

Outcome classifyNumber(std::u16string_view carri) { return classifyText(carri); }

Outcome classifyNumber(std::string_view asciiCarri) { return classifyText(asciiCarri); }

std::array<char, 11> checkedDigits(std::u16string_view carri) {
    std::array<char, 11> digits{};
    const std::u16string_view last = carri.substr(carri.size() - digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i)
        digits[i] = static_cast<char>('0' + positionValue(last[i]));
    return digits;
}

void Check(CheckView& view, std::u16string_view carri, std::int16_t intDADflg) {
    const Outcome outcome = classifyNumber(carri);
    if (outcome.error != InputError::None) {
        if (intDADflg == 0 || reportedInBatch(outcome.error)) {
            ErrM(view, inputErrorMessage(outcome.error));
        }
        return;
    }

    view.setCaption(outcome.code);

    view.focusNumberBox();
    view.setSelectionStart(0);
    // The whole argument's length, not clamped to the box: the box clamps it.
    view.setSelectionLength(static_cast<std::int32_t>(carri.size()));
    const float w = view.captionWidth();
    const float s = view.clientWidth();
    view.setCaptionLeft((s - w) / 2.0F);
}

void ErrM(CheckView& view, std::u16string_view message) {
    view.showWarning(message, kMessageTitle);
    view.setNumberText(u"");
    view.focusNumberBox();
}

}  // namespace numvora::classify
