// What every mode of the command does with one text to check, lines, CSV
// fields and address books' numbers alike: the check itself, plain or under
// --lenient, and the messages that say why a text is refused.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "classify/check.h"

namespace numvora::cli {

// Text in UTF-8, the messages' encoding.
std::string utf8(std::u16string_view text);

// The message of each input error in UTF-8, made once for all the texts
// checked.
class InputErrorMessages {
public:
    InputErrorMessages();
    const std::string& operator[](classify::InputError error) const {
        return messages_[static_cast<std::size_t>(error)];
    }

private:
    std::array<std::string, static_cast<std::size_t>(classify::InputError::BadSecondDigit) + 1> messages_;
};

// The outcome of text: of the text itself, or under --lenient of what the
// lenient reading makes of it, which is left in read for the column
// "number".
classify::Outcome checkText(std::u16string_view text, bool lenient, std::u16string& read);

}  // namespace numvora::cli
