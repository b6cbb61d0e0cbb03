// Fuzz target: the number check on arbitrary UTF-16 text.
//
// Input layout: byte 0 chooses narrow or wide text and the label's width,
// bytes 1-2 are intDADflg, byte 3 from 0xFC up pads the text at the front to
// 32766 to 32769 code units, the rest is the text (UTF-16LE when wide; when
// narrow one character a byte, the upper half mapped onto digits of both
// widths, blanks, signs and other characters that matter to the check).
//
// Properties: no crash and no exception but the one for a text over 32767
// code units; the answer is one of the captions or one of the four input
// errors; full-width and ASCII digits are interchangeable; characters before
// the last eleven matter only to the number test; Check through a recording
// view makes exactly the calls its outcome implies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classify/captions.h"
#include "classify/check.h"
#include "fuzz/require.h"

namespace {

using namespace numvora::classify;

using numvora::fuzz::require;

enum class Op {
    SetCaption,
    CaptionWidth,
    ClientWidth,
    SetCaptionLeft,
    Focus,
    SelStart,
    SelLength,
    SetText,
    Warning
};

struct Call {
    explicit Call(Op o, std::int64_t n = 0, float v = 0.0F, std::u16string t = {}, std::u16string ti = {})
        : op(o), number(n), value(v), text(std::move(t)), title(std::move(ti)) {}
    Op op;
    std::int64_t number;  // code, selection value
    float value;          // left edge
    std::u16string text;  // number text, warning text
    std::u16string title;
    bool operator==(const Call&) const = default;
};

class RecordingView final : public CheckView {
public:
    RecordingView(float w, float s) : w_(w), s_(s) {}
    std::vector<Call> calls;

    void setCaption(Code code) override {
        calls.emplace_back(Op::SetCaption, static_cast<std::int64_t>(code));
    }
    float captionWidth() override {
        calls.emplace_back(Op::CaptionWidth);
        return w_;
    }
    float clientWidth() override {
        calls.emplace_back(Op::ClientWidth);
        return s_;
    }
    void setCaptionLeft(float left) override { calls.emplace_back(Op::SetCaptionLeft, 0, left); }
    void focusNumberBox() override { calls.emplace_back(Op::Focus); }
    void setSelectionStart(std::int32_t start) override { calls.emplace_back(Op::SelStart, start); }
    void setSelectionLength(std::int32_t length) override { calls.emplace_back(Op::SelLength, length); }
    void setNumberText(std::u16string_view text) override {
        calls.emplace_back(Op::SetText, 0, 0.0F, std::u16string(text));
    }
    void showWarning(std::u16string_view text, std::u16string_view title) override {
        calls.emplace_back(Op::Warning, 0, 0.0F, std::u16string(text), std::u16string(title));
    }

private:
    float w_, s_;
};

constexpr std::array<char16_t, 24> kNarrowUpper{
    u'０',     u'１',     u'２', u'３',     u'４', u'５', u'６',
    u'７',     u'８',     u'９', u'\u3000', u' ',  u'+',  u'-',
    u'.',      u'＋',     u'．', u'\t',     u'e',  u',',  static_cast<char16_t>(0xD800),
    u'\uFFFF', u'\u2192', u'\0',
};

struct Outcomes {
    bool tooLong = false;
    Outcome outcome;
};

Outcomes classify(std::u16string_view text) {
    try {
        return {false, classifyNumber(text)};
    } catch (const TextTooLong&) {
        return {true, {}};
    }
}

bool sameOutcome(const Outcomes& a, const Outcomes& b) {
    return a.tooLong == b.tooLong && a.outcome.error == b.outcome.error && a.outcome.code == b.outcome.code;
}

char16_t toAsciiDigit(char16_t c) {
    return (c >= u'０' && c <= u'９') ? static_cast<char16_t>(c - u'０' + u'0') : c;
}
char16_t toWideDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') ? static_cast<char16_t>(c - u'0' + u'０') : c;
}

bool isAnyDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'); }

std::vector<Call> expectedCalls(std::u16string_view text, const Outcome& outcome, std::int16_t flag, float w,
                                float s) {
    std::vector<Call> calls;
    if (outcome.error == InputError::None) {
        calls.emplace_back(Op::SetCaption, static_cast<std::int64_t>(outcome.code));
        calls.emplace_back(Op::Focus);
        calls.emplace_back(Op::SelStart, 0);
        calls.emplace_back(Op::SelLength, static_cast<std::int64_t>(text.size()));
        calls.emplace_back(Op::CaptionWidth);
        calls.emplace_back(Op::ClientWidth);
        calls.emplace_back(Op::SetCaptionLeft, 0, (s - w) / 2.0F);
    } else if (flag == 0 || outcome.error == InputError::BadSecondDigit) {
        calls.emplace_back(Op::Warning, 0, 0.0F, std::u16string(inputErrorMessage(outcome.error)),
                           std::u16string(kMessageTitle));
        calls.emplace_back(Op::SetText, 0, 0.0F, u"");
        calls.emplace_back(Op::Focus);
    }
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t mode = data[0];
    const auto flag = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[1] | (data[2] << 8)));
    const bool narrow = (mode & 1U) != 0;
    const bool longMode = data[3] >= 0xFC;
    const float w = static_cast<float>(mode >> 1U) * 68.75F;
    const float s = 3240.0F;

    std::u16string text;
    if (longMode) {
        // Right at the limit: 32766 to 32769 code units in all.
        const std::size_t total = kMaxCheckedLength - 1 + (data[3] - 0xFCU);
        const std::size_t body = narrow ? size - 4 : (size - 4) / 2;
        if (body < total) text.assign(total - body, u'0');
    }
    for (std::size_t i = 4; i < size; i += narrow ? 1 : 2) {
        if (narrow) {
            text.push_back(data[i] < 0x80 ? static_cast<char16_t>(data[i])
                                          : kNarrowUpper[data[i] % kNarrowUpper.size()]);
        } else if (i + 1 < size) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    }

    const Outcomes got = classify(text);
    require(got.tooLong == (text.size() > kMaxCheckedLength),
            "TextTooLong exactly for texts over 32767 units");
    if (!got.tooLong) {
        const auto error = static_cast<int>(got.outcome.error);
        require(error >= static_cast<int>(InputError::None) &&
                    error <= static_cast<int>(InputError::BadSecondDigit),
                "error is one of the four input errors or none");
        if (got.outcome.error == InputError::None) {
            require(static_cast<std::size_t>(got.outcome.code) < kCaptionCount,
                    "answer is one of the captions");
            require(!captionText(got.outcome.code).empty(), "caption text present");
            require(text.size() >= 11, "an answer needs eleven characters");
        } else {
            require(!inputErrorMessage(got.outcome.error).empty(), "input error has a message");
        }
        require((got.outcome.error == InputError::NotNumeric) == !isNumeric(text),
                "the number test comes first and decides NotNumeric alone");
    }

    // The padded texts only probe the limit; the copies below would slow the
    // run for nothing.
    if (!longMode) {
        // Digits of either width read alike.
        std::u16string ascii = text, wide = text;
        for (auto& c : ascii) c = toAsciiDigit(c);
        for (auto& c : wide) c = toWideDigit(c);
        require(sameOutcome(classify(ascii), got), "full-width digits read as their ASCII forms");
        require(sameOutcome(classify(wide), got), "ASCII digits read as their full-width forms");

        // A digit put in front of a number of at least eleven characters
        // that begins with a digit changes nothing: only the last eleven are
        // read.
        if (!got.tooLong && text.size() >= 11 && text.size() < kMaxCheckedLength &&
            isAnyDigit(text.front())) {
            require(sameOutcome(classify(u"7" + text), got),
                    "characters before the last eleven are not read");
        }
    }

    // Check through a recording view.
    RecordingView view(w, s);
    bool threw = false;
    try {
        Check(view, text, flag);
    } catch (const TextTooLong&) {
        threw = true;
    }
    require(threw == got.tooLong, "Check fails exactly where the classification does");
    if (threw) {
        require(view.calls.empty(), "a text too long touches the view not at all");
    } else {
        require(view.calls == expectedCalls(text, got.outcome, flag, w, s),
                "Check's calls follow its outcome");
    }
    return 0;
}
