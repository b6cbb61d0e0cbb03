/*
 * Turns the classifier's messages into UTF-8 and runs its check on a text, either as it stands or
 * as the lenient reading gives it.
 */
#include "cli/number_check.h"

#include "classify/written_number.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {

std::string utf8(std::u16string_view text) {
    std::string out;
    textio::appendUtf16AsUtf8(text, out);
    return out;
}

InputErrorMessages::InputErrorMessages() {
    // The index is the InputError's value, which operator[] uses to find the message again.
    for (std::size_t i = 0; i < messages_.size(); ++i)
        messages_[i] = utf8(classify::inputErrorMessage(static_cast<classify::InputError>(i)));
}

classify::Outcome checkText(std::u16string_view text, bool lenient, std::u16string& read) {
    if (!lenient) return classify::classifyNumber(text);
    classify::readWrittenNumber(text, read);
    return classify::classifyNumber(std::u16string_view(read));
}

}  // namespace numvora::cli
