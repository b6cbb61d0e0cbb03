// The encodings that numvora-check writes its records in, and what each one
// means for the bytes: the form the records are made in, the line end and
// the byte-order mark.
#pragma once

#include <string_view>

#include "textio/record_bytes.h"

namespace numvora::cli {

enum class OutputEncoding {
    Utf8,          // UTF-8 with LF line ends, also inside the two-line caption
    Utf8WithMark,  // UTF-8 with a byte-order mark and CR LF: Excel reads it as UTF-8
    Utf16,         // UTF-16 LE with a byte-order mark and CR LF: Excel's "Unicode text"
    Cp932,         // code page 932 with CR LF: the bytes of the desktop program's saved list
};

// A line end, as bytes (it is ASCII, the same in UTF-8 and code page 932)
// and as text.
struct LineEnd {
    std::string_view bytes;
    std::u16string_view text;
};

constexpr LineEnd lineEndOf(OutputEncoding encoding) {
    if (encoding == OutputEncoding::Utf8) return {"\n", u"\n"};
    return {"\r\n", u"\r\n"};
}

// The form the records are made in.  UTF-16 records are made in UTF-8 and
// turned into UTF-16 as they leave (EncodedRecordBuffer), so that every
// writer keeps its one fast path for ASCII bytes.
constexpr textio::TextEncoding recordBytesOf(OutputEncoding encoding) {
    return encoding == OutputEncoding::Cp932 ? textio::TextEncoding::Cp932 : textio::TextEncoding::Utf8;
}

// The form of CSV records as they are written: their encoding (and its
// mark), the delimiter between fields and the line end after each record.
// Under --column it is the first input's own form (see csvFormOf).
struct CsvForm {
    OutputEncoding encoding = OutputEncoding::Utf8;
    char16_t delimiter = u',';
    LineEnd lineEnd = lineEndOf(OutputEncoding::Utf8);
};

// What the output starts with.
constexpr std::string_view byteOrderMarkOf(OutputEncoding encoding) {
    if (encoding == OutputEncoding::Utf8WithMark) return "\xEF\xBB\xBF";
    if (encoding == OutputEncoding::Utf16) return "\xFF\xFE";
    return {};
}

}  // namespace numvora::cli
