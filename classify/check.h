// The number check: validation of a number text, the reading of its digits,
// the dispatch to the prefix tables, and the follow-up on the main window.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "classify/caption_code.h"
#include "numvora_version.h"

namespace numvora::classify {

// The title of every message box but the overwrite question, and the caption
// of both windows.
inline constexpr std::u16string_view kMessageTitle = u"Numvora Ver " NUMVORA_VERSION_U16;
inline constexpr std::u16string_view kWindowCaption = u"nvr " NUMVORA_VERSION_U16;

// The four input errors, in the order in which they are tested.
enum class InputError : std::uint8_t {
    None,
    NotNumeric,      // the whole text is not a number (also the empty text)
    TooShort,        // fewer than 11 characters
    BadPrefix,       // the first or third of the last eleven is not 0
    BadSecondDigit,  // the second of the last eleven is none of 9, 8, 7, 2
};

std::u16string_view inputErrorMessage(InputError error);

// The only input error still reported during a batch check.
constexpr bool reportedInBatch(InputError error) { return error == InputError::BadSecondDigit; }

inline constexpr std::size_t kMaxCheckedLength = 32767;

// A text longer than kMaxCheckedLength code units cannot be checked; Check
// passes this to its caller, which decides what becomes of it.
class TextTooLong : public std::length_error {
public:
    TextTooLong();
};

// The messages that name the limit, each built from kMaxCheckedLength:
// "<subject> (over 32767 characters)" and "<subject> longer than 32767
// characters".
std::string overMaxCheckedLength(std::string_view subject);
std::string longerThanMaxCheckedLength(std::string_view subject);

struct Outcome {
    InputError error = InputError::None;
    Code code = Code::NA;  // the answer when error is None
};

// The classification alone, without any window: text in, answer or input
// error out.  Throws TextTooLong.  Allocates nothing.
Outcome classifyNumber(std::u16string_view carri);
// The same for a text whose every character is ASCII, given as its bytes
// (each byte one character), so that it needs no widening.
Outcome classifyNumber(std::string_view asciiCarri);

// The platform's number test, as this program fixes it: optional blanks
// (U+0020, U+3000) around, an optional leading sign, digits (ASCII or
// full-width) with at most one decimal point, at least one digit.
bool isNumeric(std::u16string_view text);

// The eleven digits that the check reads a number as: the last eleven
// characters of carri (which has at least eleven), each as the ASCII digit
// it reads as, a character that reads as no number as '0'.
std::array<char, 11> checkedDigits(std::u16string_view carri);

// What the check needs from the main window.  Widths and edges are twips.
class CheckView {
public:
    virtual ~CheckView() = default;
    virtual void setCaption(Code code) = 0;       // caption of lblC
    virtual float captionWidth() = 0;             // width of lblC
    virtual float clientWidth() = 0;              // inner width of Form1
    virtual void setCaptionLeft(float left) = 0;  // left edge of lblC
    virtual void focusNumberBox() = 0;            // focus to txtT
    virtual void setSelectionStart(std::int32_t start) = 0;
    virtual void setSelectionLength(std::int32_t length) = 0;
    virtual void setNumberText(std::u16string_view text) = 0;  // text of txtT
    // A modal box with the warning icon and the single button OK.
    virtual void showWarning(std::u16string_view text, std::u16string_view title) = 0;

protected:
    CheckView() = default;
    CheckView(const CheckView&) = default;
    CheckView& operator=(const CheckView&) = default;
};

// Checks carri and shows the outcome on the view.  intDADflg 0 is a single
// check; any other value is a batch check, in which every input error but the
// second-digit one passes in silence.  Throws TextTooLong.
void Check(CheckView& view, std::u16string_view carri, std::int16_t intDADflg);

// Shows an input error and resets the number box.
void ErrM(CheckView& view, std::u16string_view message);

}  // namespace numvora::classify
