// Conversion between Unicode and Windows code page 932, behind one small
// interface: ICU on Linux, the platform's own conversion on Windows.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace numvora::textio {

// The first character that code page 932 cannot hold.
struct EncodeFailure {
    std::size_t position = 0;  // in UTF-16 code units of the text given
    char32_t character = 0;
};

class Cp932Codec {
public:
    virtual ~Cp932Codec() = default;
    // Appends the decoded text of bytes; an invalid sequence becomes a
    // substitution character, never lost silently from the line count.
    virtual void decode(std::string_view bytes, std::u16string& out) = 0;
    // Appends the code page 932 bytes of text, or reports the first character
    // it cannot hold (out is then unspecified).
    virtual std::optional<EncodeFailure> encode(std::u16string_view text, std::string& out) = 0;
};

std::unique_ptr<Cp932Codec> makeCp932Codec();

// Appends the code page 932 bytes of text with "?" for each character that
// code page 932 cannot hold (a surrogate pair counts as one), and returns the
// first such character, if any, so that the caller can say so.
std::optional<EncodeFailure> encodeReplacingUnholdable(Cp932Codec& codec, std::u16string_view text,
                                                       std::string& out,
                                                       std::size_t* replacedCount = nullptr);

}  // namespace numvora::textio
