// Reading a text file of numbers as lines.  A carriage return, a CR LF pair
// or a lone line feed each end one line; a line end at the very end starts no
// further line; nothing is trimmed and empty lines stay.  Bytes are code page
// 932 unless the file begins with a UTF-8 or UTF-16 byte-order mark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/text_codec.h"

namespace numvora::textio {

class Lines {
public:
    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::u16string_view operator[](std::size_t i) const {
        return std::u16string_view(text_).substr(spans_[i].first, spans_[i].second);
    }
    const std::u16string& text() const { return text_; }

private:
    friend Lines splitLines(std::u16string text);
    std::u16string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // offset, length
};

// Splits decoded text into lines.
Lines splitLines(std::u16string text);

// Decodes file bytes (byte-order mark or code page 932) and splits them.
Lines decodeLines(std::string_view bytes, Cp932Codec& codec);

// A file that cannot be opened or read; what() is a plain reason.
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads and decodes the whole file.  Throws ReadFailure.
Lines readLines(const std::filesystem::path& path, Cp932Codec& codec);

}  // namespace numvora::textio
