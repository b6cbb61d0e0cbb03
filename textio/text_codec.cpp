#include "textio/text_codec.h"

namespace numvora::textio {

namespace {

constexpr bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::optional<EncodeFailure> encodeReplacingUnholdable(Cp932Codec& codec, std::u16string_view text,
                                                       std::string& out, std::size_t* replacedCount) {
    std::optional<EncodeFailure> first;
    std::size_t consumed = 0;
    std::size_t replaced = 0;
    while (true) {
        const std::size_t mark = out.size();
        const auto failure = codec.encode(text, out);
        if (!failure) break;
        // Keep what came before the character, write "?" for it, go on.
        out.resize(mark);
        codec.encode(text.substr(0, failure->position), out);
        out += '?';
        ++replaced;
        if (!first) first = EncodeFailure{consumed + failure->position, failure->character};
        std::size_t skip = 1;
        if (isHighSurrogate(text[failure->position]) && failure->position + 1 < text.size() &&
            isLowSurrogate(text[failure->position + 1])) {
            skip = 2;
        }
        consumed += failure->position + skip;
        text.remove_prefix(failure->position + skip);
    }
    if (replacedCount != nullptr) *replacedCount += replaced;
    return first;
}

}  // namespace numvora::textio
