// The check of an input's lines in the order they come: each line's record
// goes to the records' stream, each refused line's message to the messages'
// stream, both buffered and written in large pieces.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "classify/check.h"
#include "cli/answer_summary.h"
#include "cli/number_check.h"
#include "cli/record_writer.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"

namespace numvora::cli {

struct CheckOptions {
    OutputEncoding encoding = OutputEncoding::Utf8;
    OutputFormat format = OutputFormat::List;
    bool lenient = false;
};

// Messages go out in large pieces too: a file with many malformed lines
// would otherwise cost one unbuffered write each.
class Diagnostics {
public:
    explicit Diagnostics(std::ostream& err) : err_(err) {}
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;
    ~Diagnostics() { flush(); }

    void report(std::string_view file, std::string_view what);
    void reportAtLine(std::string_view file, std::size_t line, std::string_view what);
    void flush();

private:
    void flushWhenFull();

    std::ostream& err_;
    std::string buffer_;
};

class LineChecker final : public textio::LineSink {
public:
    // A checker that starts the output writes the CSV header, if any (handed
    // on with the first records); one that goes on with another's output
    // does not.
    LineChecker(const CheckOptions& options, std::ostream& records, std::ostream& messages,
                CsvHeader header = CsvHeader::With);
    LineChecker(const LineChecker&) = delete;
    LineChecker& operator=(const LineChecker&) = delete;
    ~LineChecker() override;

    textio::Cp932Codec& codec() { return *codec_; }
    // The messages' stream, shared with a checker of CSV records.
    Diagnostics& diagnostics() { return diagnostics_; }
    // The answers are counted there, in place of writing the records.
    void countInto(AnswerSummary* summary) { summary_ = summary; }

    // The lines that follow belong to the input named name; the first of
    // them is its line linesBefore + 1.
    void startInput(std::string_view name, std::size_t linesBefore);
    void line(const textio::LineText& text, textio::LinePart part) override;
    // The input failed: a line on its way through in pieces is ended as it
    // stands, so that the next input's records start on a line of their own.
    void endUnfinishedLine();

    // A message about a whole input (or the output), with exit status 2.
    void report(std::string_view file, std::string_view what);
    // Writes the messages, then the records.
    void flush() { writer_.flush(); }
    // Takes back the CSV header while nothing has been written after it.
    void dropUnwrittenHeader() { writer_.dropUnwrittenHeader(); }
    // Writes what was checked before memory ran out or the check failed;
    // false where it could not, and the messages held are not said.
    bool flushAfterFailure() noexcept;

    // The exit status of the lines so far, which starts again at 0.
    int takeStatus();
    void raiseStatus(int status);

private:
    classify::Outcome classifyLine(const textio::LineText& text);
    void overLimitPiece(const textio::LineText& piece, bool last);
    bool reportUnwritable(std::optional<char32_t> unwritable);

    std::unique_ptr<textio::Cp932Codec> codec_;
    Diagnostics diagnostics_;  // before the writer, whose flush flushes it first
    RecordWriter writer_;
    OutputEncoding encoding_;
    bool lenient_;
    AnswerSummary* summary_ = nullptr;
    std::u16string widened_;  // an ASCII line in UTF-16, for the lenient reading
    std::u16string read_;     // the line as the lenient reading gives it
    InputErrorMessages messages_;
    std::string tooLong_ = classify::overMaxCheckedLength("line too long to check");  // its message
    std::string inputName_;
    std::size_t lineNumber_ = 0;
    bool inOverLimitLine_ = false;
    bool unwritableSaid_ = false;
    int status_ = 0;
};

}  // namespace numvora::cli
