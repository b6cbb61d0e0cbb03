// The check of one column of CSV records (--column): every record is written
// again with its fields' text unchanged, followed by the answer to the named
// field (and, under --lenient, the digits checked).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/answer_summary.h"
#include "cli/line_checker.h"
#include "textio/csv_reader.h"
#include "textio/result_file.h"
#include "textio/text_codec.h"

namespace numvora::cli {

// The field that is checked: a name of the header, matched exactly, or else
// a number from 1.
struct CsvColumn {
    std::string given;                  // as given, for the messages
    std::optional<std::size_t> number;  // when given is a number
};

struct CsvOptions {
    CsvColumn column;
    bool header = true;                 // the first record of each input names the fields
    std::optional<char16_t> delimiter;  // else the reader's default
    CsvForm output;                     // the form the records are written in
};

// The header of an input does not name the column, or cannot be read: the
// command stops.  what() says why.
class CsvHeaderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CsvChecker final : public textio::CsvRecordSink {
public:
    // With a summary, the answers are counted there and no record is
    // written.
    CsvChecker(const CheckOptions& options, CsvOptions csv, std::ostream& records, Diagnostics& diagnostics,
               textio::Cp932Codec& codec, AnswerSummary* summary);

    // The records that follow are of the input named name.
    void startInput(std::string_view name);
    // The records that follow are of the input named name, after its header,
    // which named the field columnIndex (from 0).
    void continueInput(std::string_view name, std::size_t columnIndex);
    std::size_t columnIndex() const { return columnIndex_; }
    void record(const textio::CsvRecordPart& part) override;
    // Writes the messages, then the records.
    void flush();
    void flushAfterOutOfMemory() noexcept;
    int takeStatus();

private:
    void readHeader(const textio::CsvRecordPart& part);
    std::optional<classify::Code> check(std::u16string_view field, std::size_t line);
    void writeWhole(const textio::CsvRecordPart& part);
    void writePart(const textio::CsvRecordPart& part);
    void appendField(std::u16string_view field, bool quoted);
    void putDoubledQuotes(std::u16string_view field);
    void put(std::u16string_view text);
    void put(char16_t asciiCharacter);
    void writeRow(std::size_t line);
    void writeTail(std::optional<classify::Code> answer, bool afterFields);
    void flushWhenFull();
    void raiseStatus(int status) { status_ = std::max(status_, status); }

    CheckOptions options_;
    CsvOptions csv_;
    std::ostream& records_;
    Diagnostics& diagnostics_;
    textio::Cp932Codec& codec_;
    AnswerSummary* summary_;
    CsvForm form_;
    bool utf8Out_;
    std::u16string columnName_;  // the column as a header name
    std::size_t columnIndex_;    // from 0
    textio::AnswerBytes tails_;  // ",ANSWER" and what ends the record
    std::array<std::string, 5> messages_;
    std::string inputName_;
    bool awaitingHeader_ = false;
    bool headerWritten_ = false;
    std::size_t fieldsWritten_ = 0;  // of a record written in parts
    std::u16string row_;             // code page 932: the record's fields as CSV text
    std::u16string read_;            // the field as the lenient reading gives it
    std::string out_;
    int status_ = 0;
};

}  // namespace numvora::cli
