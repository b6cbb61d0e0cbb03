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
#include <utility>
#include <vector>

#include "cli/answer_summary.h"
#include "cli/line_checker.h"
#include "cli/number_check.h"
#include "textio/csv_reader.h"
#include "textio/record_bytes.h"
#include "textio/text_codec.h"

namespace numvora::cli {

// The field that is checked: a name of the header, matched with blanks
// around it ignored, or else a number from 1.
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

// A later input's header is not the first input's, under which its records
// would be written: that input is not checked, the others are.  what() says
// why.
class CsvHeaderMismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the checked field is in an input's records, once its header is read.
struct CsvColumns {
    std::size_t index = 0;                   // from 0
    std::optional<std::size_t> headerWidth;  // the header's fields; none without a header
};

// The records of an input with more fields than its header: the first, by
// its first line, and how many.
struct LongerRecords {
    std::size_t firstLine = 0;
    std::size_t count = 0;

    void add(const LongerRecords& other) {
        if (other.count == 0) return;
        firstLine = count == 0 ? other.firstLine : std::min(firstLine, other.firstLine);
        count += other.count;
    }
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
    // which placed the field so.
    void continueInput(std::string_view name, CsvColumns columns);
    CsvColumns columns() const { return columns_; }
    void record(const textio::CsvRecordPart& given) override;
    // The records longer than the header that were checked since the last
    // call; those that another checker saw of the same input.
    LongerRecords takeLongerRecords() { return std::exchange(longer_, {}); }
    void addLongerRecords(const LongerRecords& longer) { longer_.add(longer); }
    // The input has ended: says which records were longer than the header.
    void endInput();
    // Writes the messages, then the records.
    void flush();
    // Writes what was checked before memory ran out or the check failed;
    // false where it could not.
    bool flushAfterFailure() noexcept;
    int takeStatus();

private:
    void readHeader(const textio::CsvRecordPart& part);
    void compareWithFirstHeader(const textio::CsvRecordPart& part);
    void checkField(std::u16string_view field, std::size_t line);
    std::optional<classify::Code> check(std::u16string_view field, std::size_t line);
    void checkKeptField(const textio::CsvRecordPart& part);
    std::optional<classify::Code> answerOf(const classify::Outcome& outcome, std::size_t line);
    void countAnswers();
    bool answeredWithoutItsField(const textio::CsvRecordPart& part);
    void writeWhole(const textio::CsvRecordPart& part);
    void copyWhole(const textio::CsvRecordPart& part);
    void writeEmptyLine(std::size_t line);
    void padToHeader(std::size_t fields);
    void writePart(const textio::CsvRecordPart& part);
    void appendField(std::u16string_view field, bool quoted);
    void putDoubledQuotes(std::u16string_view field);
    void put(std::u16string_view text);
    void put(char16_t asciiCharacter);
    void writeRow(std::size_t line);
    void writeTail(std::optional<classify::Code> answer, bool afterFields);
    char* copyTail(std::optional<classify::Code> answer, char* out) const;
    void say(std::size_t line, std::string_view what);
    void sayLasting(std::size_t line, std::string_view what);
    void writeTailOfSeveral(std::size_t line);
    std::u16string_view lineEnd() const;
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
    std::u16string columnName_;  // the column as a header name, without blanks around it
    CsvColumns columns_;
    LongerRecords longer_;
    // The first input's header, the one that the output has, and its name.
    std::optional<std::vector<std::u16string>> firstHeader_;
    std::string firstHeaderInput_;
    textio::AnswerBytes tails_;  // ",ANSWER" and what ends the record
    InputErrorMessages messages_;
    std::string inputName_;
    bool awaitingHeader_ = false;
    bool headerWritten_ = false;
    std::size_t fieldsWritten_ = 0;  // of a record written in parts
    std::u16string row_;             // code page 932: the record's fields as CSV text
    std::u16string read_;            // the field as the lenient reading gives it
    std::u16string doubled_;         // a field with its quotes doubled
    // A record kept as bytes, read as text; the checked field of one copied.
    std::u16string decodedText_;
    std::vector<std::size_t> decodedEnds_;
    std::u16string checkedText_;
    // The answers of the field checked, one for each number it holds, and
    // under --lenient what goes into the column "number"; with several,
    // separator_ stands between them.
    std::vector<std::optional<classify::Code>> answers_;
    std::u16string numbers_;
    std::u16string_view separator_;
    std::string out_;
    std::vector<char> copied_;  // room for a kept record being copied, and its tail
    // The messages about the record being written, said once it is.
    struct Said {
        std::size_t line = 0;
        std::string_view lasting;  // a message that outlives the record, else empty
        std::string made;          // else the message, made for the record
    };
    std::vector<Said> said_;
    std::size_t saidCount_ = 0;
    int status_ = 0;
};

}  // namespace numvora::cli
