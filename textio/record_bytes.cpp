/*
 * Encodes UTF-16 text as output bytes, with a short path for ASCII and a converter for the rest.
 * The answer table runs each tail through that same function once, at construction, and later
 * lookups only read the finished slots.
 */
#include "textio/record_bytes.h"

#include <algorithm>
#include <stdexcept>

#include "textio/ascii.h"
#include "textio/unicode_forms.h"

namespace numvora::textio {

std::optional<EncodeFailure> appendEncoded(std::u16string_view text, TextEncoding encoding, Cp932Codec& codec,
                                           std::string& out, std::size_t* replacedCount) {
    // ASCII has the same bytes in both encodings, so codec is not used; replacedCount stays
    // untouched here and for UTF-8, so the caller must set its starting value.
    if (isAscii(text)) {
        const std::size_t at = out.size();
        out.resize(at + text.size());
        std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                       [](char16_t c) { return static_cast<char>(c); });
        return std::nullopt;
    }
    if (encoding == TextEncoding::Utf8) {
        appendUtf16AsUtf8(text, out);
        return std::nullopt;
    }
    return encodeReplacingUnholdable(codec, text, out, replacedCount);
}

AnswerBytes::AnswerBytes(std::span<const std::u16string> tails, TextEncoding encoding, Cp932Codec& codec)
    : slots_(tails.size()) {
    std::string bytes;
    for (std::size_t answer = 0; answer < tails.size(); ++answer) {
        // appendEncoded adds to what is there, so without this an answer would begin with the
        // previous one's bytes.
        bytes.clear();
        if (appendEncoded(tails[answer], encoding, codec, bytes))
            throw std::logic_error("an answer cannot be written in code page 932");
        // Exactly kSlot bytes still fit; more would make the copy below run past the array.
        if (bytes.size() > kSlot) throw std::logic_error("an answer does not fit its slot");
        std::copy(bytes.begin(), bytes.end(), slots_[answer].bytes.begin());
        slots_[answer].size = bytes.size();
    }
}

}  // namespace numvora::textio
