// Reading CSV records (RFC 4180) from the lines that a LineChunkReader hands
// on, so that a CSV file is decoded exactly as a file of numbers is.  Fields
// are read as Python's csv module reads them: a quote opens a quoted field
// only at the start of a field; inside one, a doubled quote is one quote and
// line ends are kept as they were (CR, LF or CR LF); text after a closing
// quote joins the field; a quote inside an unquoted field is plain text; an
// empty line is a record of no fields.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/line_reader.h"

namespace numvora::textio {

// Whether a quote opens a quoted field, given the character before it in its
// record (none for the record's first): only at the start of a field, that
// is first in the record or after the delimiter; anywhere else it is text.
// The CSV reader and the cutter of CSV blocks both ask it.
constexpr bool quoteOpensField(std::optional<char16_t> before, char16_t delimiter) {
    return !before || *before == delimiter;
}

// One record, or a part of one that is too long to be held: a record whose
// fields hold more than the reader's limit of UTF-16 code units is handed on
// in parts as it is read, so that memory stays bounded.
//
// A record read from kept lines only (LineText::keptBytes, ASCII) holds its
// fields' bytes instead, in the input's encoding: keptBytes, the fields one
// after another with the delimiter's byte between each two (so that a run of
// fields that need no quotes is written as it is), ends in bytes, each next
// field starting one byte after.
struct CsvRecordPart {
    std::u16string_view text;           // the part's fields, one after another
    std::span<const std::size_t> ends;  // where each field ends in text (or keptBytes)
    bool kept = false;                  // the fields are keptBytes, not text
    std::string_view keptBytes;
    LineEncoding keptEncoding = LineEncoding::Utf8;
    // Of a kept record: the fields, in order, that hold the delimiter, a
    // quote or a line end, which a writer with this delimiter quotes; told
    // as the fields are split, so that no field is read twice for it.
    std::span<const std::size_t> quotedFields;
    char16_t delimiter = u',';    // the one the fields were split at
    bool firstPart = true;        // the record starts with this part
    bool lastPart = true;         // the record ends with this part
    bool continuesField = false;  // its first field goes on from the part before
    bool fieldGoesOn = false;     // its last field goes on in the next part
    std::size_t firstLine = 0;    // the record's first line, from 1
    // The input ended inside a quoted field, opened on this line.
    std::optional<std::size_t> unclosedQuoteLine;

    std::size_t fieldCount() const { return ends.size(); }
    std::u16string_view field(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return text.substr(start, ends[i] - start);
    }
    std::string_view keptField(std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends[i - 1] + 1;
        return keptBytes.substr(start, ends[i] - start);
    }
};

// Appends the text of fields kept as bytes (each ending at one of ends, the
// delimiter's byte after it, then what follows the last) to text, and where
// each ends to textEnds.
void decodeKeptFields(std::string_view bytes, std::span<const std::size_t> ends, LineEncoding encoding,
                      Cp932Codec& codec, std::u16string& text, std::vector<std::size_t>& textEnds);

// The part read as text: itself, or for a kept record its fields decoded
// into text and textEnds, which the part returned views.
CsvRecordPart asText(const CsvRecordPart& part, Cp932Codec& codec, std::u16string& text,
                     std::vector<std::size_t>& textEnds);

class CsvRecordSink {
public:
    virtual ~CsvRecordSink() = default;
    // part is valid during the call only.
    virtual void record(const CsvRecordPart& part) = 0;

protected:
    CsvRecordSink() = default;
    CsvRecordSink(const CsvRecordSink&) = default;
    CsvRecordSink& operator=(const CsvRecordSink&) = default;
};

// Give it to a LineChunkReader told to report line ends; call finish after
// the reader's finish.
class CsvReader final : public LineSink {
public:
    // The delimiter: the one given, or else a tab for UTF-16 input (the
    // "Unicode text" of spreadsheets) and a comma for any other.
    // Its first line is the input's line linesBefore + 1.
    CsvReader(const LineChunkReader& lines, std::optional<char16_t> delimiter, CsvRecordSink& sink,
              std::size_t recordLimit, std::size_t linesBefore = 0);
    // The delimiter of an input in this encoding when none is given.
    static char16_t defaultDelimiter(LineChunkReader::Encoding encoding);

    // Whole lines read at once, each as line() and lineEnded() read it,
    // while each is ASCII or kept and goes on a record kept as bytes.
    WholeLinesRead readWholeLines(std::string_view bytes) override;
    void line(const LineText& text, LinePart part) override;
    void lineEnded(LineEnd end) override;
    // The end of the input: hands on the last record, if any.
    void finish();
    // The input failed: a record being handed on in parts is ended as it
    // stands; one still held is dropped, since it may be cut short.
    void abandon();

private:
    enum class State : std::uint8_t { StartRecord, StartField, InField, InQuoted, QuoteInQuoted };
    template <class Char>
    void parse(std::basic_string_view<Char> text);
    template <class Char>
    void appendText(std::basic_string_view<Char> text);
    void appendAscii(std::string_view ascii);
    void takeDelimiter();
    void startRecord();
    // The bytes from text.data() up to readable may be read.
    void parseKept(std::string_view text, std::size_t readable);
    bool startsQuotedField(char16_t c);
    void openQuotedField();
    std::size_t afterQuoteInQuoted(char16_t c);
    void endField();
    void endKeptField(std::size_t at);
    std::size_t keptLength() const { return bytes_.size() - ends_.size(); }  // the fields' bytes
    // Whether the records from here are kept as bytes, where the lines are:
    // with a delimiter that is one byte, the same in either encoding.
    bool keepsRecords() const { return lines_.keepsBytes() && delimiter_ < 0x80; }
    void keepLineEnd(std::string_view lineEnd);
    void goOnInPartsWhenOverLimit();
    void stopKeeping();
    LineEncoding keptEncoding() const;
    void endRecord(std::optional<std::size_t> unclosedQuoteLine = std::nullopt);
    void emitPart(bool last, std::optional<std::size_t> unclosedQuoteLine);

    const LineChunkReader& lines_;
    std::optional<char16_t> givenDelimiter_;
    char16_t delimiter_ = u',';
    bool delimiterKnown_ = false;
    CsvRecordSink& sink_;
    std::size_t recordLimit_;
    State state_ = State::StartRecord;
    std::u16string text_;
    std::string bytes_;     // the record's fields while it is kept as bytes, as keptBytes holds them
    bool keeping_ = false;  // the record so far is kept lines only
    std::vector<std::size_t> ends_;
    std::vector<std::size_t> quotedFields_;  // while kept
    bool fieldNeedsQuotes_ = false;          // the field being read, while kept
    std::u16string decoded_;                 // a kept line that must be read as text
    std::vector<std::size_t> keptEnds_;      // while stopping keeping
    std::size_t linesEnded_ = 0;
    std::size_t firstLine_ = 0;
    std::size_t quoteLine_ = 0;    // where the quoted field being read opened
    bool inParts_ = false;         // the record is being handed on in parts
    bool continuesField_ = false;  // the next part's first field goes on from the last
};

}  // namespace numvora::textio
