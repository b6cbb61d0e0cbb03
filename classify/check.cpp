#include "classify/check.h"

#include "classify/prefix_lookup.h"

namespace numvora::classify {

namespace {

constexpr bool isBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

constexpr bool isDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'\uFF10' && c <= u'\uFF19'); }

// A position's value: a digit of either width reads as itself, anything else
// as 0.
constexpr int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'\uFF10' && c <= u'\uFF19') return c - u'\uFF10';
    return 0;
}

}  // namespace

TextTooLong::TextTooLong() : std::length_error("text longer than 32767 characters") {}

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

bool isNumeric(std::u16string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool sawDigit = false;
    bool sawPoint = false;
    for (; i < n; ++i) {
        if (isDigit(text[i])) {
            sawDigit = true;
        } else if (text[i] == u'.' && !sawPoint) {
            sawPoint = true;
        } else {
            break;
        }
    }
    while (i < n && isBlank(text[i])) ++i;
    return sawDigit && i == n;
}

Outcome classifyNumber(std::u16string_view carri) {
    if (carri.size() > kMaxCheckedLength) throw TextTooLong();
    const auto length = static_cast<std::int16_t>(carri.size());

    if (!isNumeric(carri)) return {InputError::NotNumeric};
    if (length < 11) return {InputError::TooShort};

    // d1 to d7 sit at the 1-based positions L-10 to L-4.
    const std::u16string_view digits = carri.substr(static_cast<std::size_t>(length - 11), 7);
    const int d1 = digitValue(digits[0]);
    const int d3 = digitValue(digits[2]);
    if (d1 != 0 || d3 != 0) return {InputError::BadPrefix};

    const int d2 = digitValue(digits[1]);
    const int d4 = digitValue(digits[3]);
    const int d5 = digitValue(digits[4]);
    const int d6 = digitValue(digits[5]);
    const int d7 = digitValue(digits[6]);
    Range range{};
    switch (d2) {
        case 9: range = Range::r090; break;
        case 8: range = Range::r080; break;
        case 7: range = Range::r070; break;
        case 2: range = Range::r020; break;
        default: return {InputError::BadSecondDigit};
    }
    return {InputError::None, lookupPrefix(range, d4, d5, d6, d7)};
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
