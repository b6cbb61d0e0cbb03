// The records that numvora-check writes, in either format and encoding.
// Every answer's bytes are prepared once, so that a record costs little more
// than copying its line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "classify/caption_code.h"
#include "classify/result_line.h"
#include "cli/output_encoding.h"
#include "textio/line_reader.h"
#include "textio/record_bytes.h"
#include "textio/text_codec.h"

namespace numvora::cli {

enum class OutputFormat {
    List,  // LINE → ANSWER
    Csv,   // RFC 4180, a header row, then LINE,ANSWER
};

// Whether a CSV record ends with the column "number": the eleven digits that
// were checked, empty for "エラー".  The list format never shows them.
enum class NumberColumn {
    Without,
    With,
};

// Whether the writer starts with the CSV header: a writer that goes on with
// another's output has none.
enum class CsvHeader {
    With,
    Without,
};

// The output stream refused bytes.
class OutputFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a CSV field needs quotes: it holds the delimiter, a quote or a
// line end.
bool needsCsvQuotes(std::u16string_view field, char16_t delimiter = u',');
// The same of a field's bytes in code page 932 or UTF-8, in which none of the
// four is ever part of a longer character.
bool needsCsvQuotes(std::string_view bytes, char delimiter);
// Copies text to out with each quote doubled, as a quoted CSV field holds
// it, and returns the end of what it wrote, at most twice text's size: the
// one place where quotes are doubled, for text and for bytes of code page
// 932 or UTF-8, in which a quote is never part of a longer character.
template <class Char>
Char* copyDoublingQuotes(std::basic_string_view<Char> text, Char* out) {
    for (std::size_t quote = text.find(Char('"')); quote != std::basic_string_view<Char>::npos;
         quote = text.find(Char('"'))) {
        out = std::copy_n(text.data(), quote + 1, out);
        *out++ = Char('"');
        text.remove_prefix(quote + 1);
    }
    return std::copy(text.begin(), text.end(), out);
}
template <class Char>
void appendDoublingQuotes(std::basic_string_view<Char> text, std::basic_string<Char>& out) {
    const std::size_t at = out.size();
    out.resize(at + text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), Char('"'))));
    copyDoublingQuotes(text, out.data() + at);
}
// A CSV field: quoted, with its quotes doubled, where it needs quotes.
std::u16string csvField(std::u16string_view field, char16_t delimiter = u',');
// An answer as the records show it: its caption, or "エラー" for none; the
// two-line caption's inner break follows the output's line ends.
std::u16string shownAnswer(std::optional<classify::Code> answer, OutputEncoding encoding);
// What follows the line in each answer's record (classify::Answer): " → "
// or a comma, the answer, and the line end, or a comma where the number
// column comes next.
textio::AnswerBytes recordTails(OutputFormat format, OutputEncoding encoding, NumberColumn numberColumn,
                                textio::Cp932Codec& codec);
// The same for CSV records of that form: the delimiter, the answer, and the
// record's line end or the delimiter before the number column.
textio::AnswerBytes csvRecordTails(const CsvForm& form, NumberColumn numberColumn, textio::Cp932Codec& codec);

// Writes bytes to out and flushes it.  Throws OutputFailure with the reason
// the stream's last write failed.
void writeRecordBytes(std::ostream& out, std::string_view bytes);

class RecordWriter {
public:
    RecordWriter(OutputFormat format, OutputEncoding encoding, textio::Cp932Codec& codec, std::ostream& out,
                 NumberColumn numberColumn = NumberColumn::Without, CsvHeader header = CsvHeader::With);
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;
    ~RecordWriter();

    // Appends the record of a line with its answer, or with "エラー" when
    // answer is empty.  A line of ASCII bytes is written unchanged in both
    // encodings.  A character of the line that the output encoding cannot
    // hold is written as "?" and the first such one returned.  checked is the
    // text that got the answer (the line, or what the lenient reading made
    // of it): its eleven digits go into the column "number" where the writer
    // has one.
    std::optional<char32_t> write(const textio::LineText& line, std::optional<classify::Code> answer,
                                  std::u16string_view checked = {});

    // The record of a line too long to be held, in pieces: the first call
    // starts it, the call with last set ends it with "エラー".  In CSV the
    // field is always quoted, since what is still to come may need it.
    std::optional<char32_t> writeOverLimitPiece(const textio::LineText& piece, bool first, bool last);

    // Hands everything buffered to the stream, after calling the hook set by
    // beforeHandingOn.  Throws OutputFailure with the reason the stream's
    // last write failed.  A full buffer hands on whole records only, and a
    // write that throws (memory running out) leaves nothing of its record:
    // no record goes out cut short but a line over the limit, in pieces.
    void flush();
    // Runs before every hand-on of records (the messages about those lines
    // go out first).
    void beforeHandingOn(std::function<void()> hook) { beforeHandingOn_ = std::move(hook); }
    // Takes back the CSV header while it is all there is and has not been
    // handed on.
    void dropUnwrittenHeader() {
        if (headerBytes_ > 0 && used_ == headerBytes_) used_ = recordStart_ = 0;
        headerBytes_ = 0;
    }

private:
    std::optional<char32_t> appendRecord(const textio::LineText& line, std::optional<classify::Code> answer,
                                         std::u16string_view checked);
    std::optional<char32_t> appendOverLimitPiece(const textio::LineText& piece, bool first, bool last);
    void handOn(std::size_t end);
    std::optional<char32_t> appendLine(std::u16string_view line);
    std::optional<char32_t> appendCsvQuoted(const textio::LineText& text);
    char* reserve(std::size_t size);  // space for size more bytes at the end
    void append(std::string_view bytes);
    void appendTail(classify::Answer answer);

    OutputFormat format_;
    textio::TextEncoding bytes_;  // the records' form
    bool numberColumn_;
    std::string_view lineEnd_;  // after the number, where the tails end before it
    textio::Cp932Codec& codec_;
    std::ostream& out_;
    textio::AnswerBytes tails_;
    std::unique_ptr<char[]> buffer_;  // one large buffer, handed on when full
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t recordStart_ = 0;  // where the record being written starts
    std::size_t headerBytes_ = 0;  // the CSV header's, while it is in the buffer alone or first
    std::string scratch_;          // a line that needs the converter
    std::function<void()> beforeHandingOn_;
};

}  // namespace numvora::cli
