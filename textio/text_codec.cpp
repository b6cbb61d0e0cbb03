/*
 * Encodes text in full by retrying around failures: when the codec stops at a character, the
 * stretch before it is encoded again, a "?" is added, and the loop resumes after it.
 */
#include "textio/text_codec.h"

#include "textio/unicode_forms.h"

namespace numvora::textio {

std::optional<EncodeFailure> encodeReplacingUnholdable(Cp932Codec& codec, std::u16string_view text,
                                                       std::string& out, std::size_t* replacedCount) {
    std::optional<EncodeFailure> first;
    std::size_t consumed = 0;
    std::size_t replaced = 0;
    while (true) {
        const std::size_t mark = out.size();
        const auto failure = codec.encode(text, out);
        // Success means the whole remaining text is already in out, so this is the loop's normal
        // exit, empty text included.
        if (!failure) break;
        // Keep what came before the character, write "?" for it, go on.
        out.resize(mark);
        codec.encode(text.substr(0, failure->position), out);
        out += '?';
        ++replaced;
        // The codec counts from the shortened text, so consumed turns the position back into an
        // index of the caller's original text.
        if (!first) first = EncodeFailure{consumed + failure->position, failure->character};
        const std::size_t skip = startsSurrogatePair(text, failure->position) ? 2 : 1;
        consumed += failure->position + skip;
        text.remove_prefix(failure->position + skip);
    }
    if (replacedCount != nullptr) *replacedCount += replaced;
    return first;
}

}  // namespace numvora::textio
