#include "cli/line_checker.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <utility>

#include "cli/program_name.h"
#include "textio/message_words.h"

namespace numvora::cli {
namespace {

constexpr std::size_t kMessagesHandedOnAt = std::size_t{1} << 16;

}  // namespace

// A message goes in whole or not at all: memory that runs out halfway
// leaves no message cut short.
void Diagnostics::report(std::string_view file, std::string_view what) {
    const std::size_t before = buffer_.size();
    try {
        buffer_.append(kProgram).append(": ").append(file).append(": ").append(what).append("\n");
    } catch (...) {
        buffer_.resize(before);
        throw;
    }
    flushWhenFull();
}

// Made in room of its size, written through a pointer: a part costs a
// copy, not an append (some inputs have a message for every few lines).
void Diagnostics::reportAtLine(std::string_view file, std::size_t line, std::string_view what) {
    std::array<char, 24> number{};
    const std::string_view digits(
        number.data(),
        static_cast<std::size_t>(std::to_chars(number.data(), number.data() + number.size(), line).ptr -
                                 number.data()));
    const std::size_t before = buffer_.size();
    buffer_.resize(before + kProgram.size() + file.size() + digits.size() + what.size() + 6);
    char* o = buffer_.data() + before;
    const auto put = [&o](std::string_view part) { o = std::copy(part.begin(), part.end(), o); };
    put(kProgram);
    put(": ");
    put(file);
    put(":");
    put(digits);
    put(": ");
    put(what);
    put("\n");
    flushWhenFull();
}

void Diagnostics::flushWhenFull() {
    if (buffer_.size() >= kMessagesHandedOnAt) flush();
}

void Diagnostics::flush() {
    if (buffer_.empty()) return;
    err_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    err_.flush();
    buffer_.clear();
}

LineChecker::LineChecker(const CheckOptions& options, std::ostream& records, std::ostream& messages,
                         CsvHeader header)
    : codec_(textio::makeCp932Codec()),
      diagnostics_(messages),
      writer_(options.format, options.encoding, *codec_, records,
              options.lenient ? NumberColumn::With : NumberColumn::Without, header),
      encoding_(options.encoding),
      lenient_(options.lenient) {
    writer_.beforeHandingOn([this] { diagnostics_.flush(); });
}

LineChecker::~LineChecker() = default;

void LineChecker::startInput(std::string_view name, std::size_t linesBefore) {
    inputName_ = name;
    lineNumber_ = linesBefore;
}

void LineChecker::line(const textio::LineText& text, textio::LinePart part) {
    if (part != textio::LinePart::Whole) {
        overLimitPiece(text, part == textio::LinePart::OverLimitEnd);
        return;
    }
    ++lineNumber_;
    std::optional<classify::Code> answer;
    std::string_view refusal;  // why the line got "エラー"
    if (text.size() > classify::kMaxCheckedLength) {
        refusal = tooLong_;
    } else if (const classify::Outcome outcome = classifyLine(text);
               outcome.error == classify::InputError::None) {
        answer = outcome.code;
    } else {
        refusal = messages_[outcome.error];
    }
    if (!answer) raiseStatus(1);
    // The record first, then the messages about it: where memory runs out
    // in between, no message names a line whose record is not written.
    std::optional<char32_t> unwritable;
    if (summary_ != nullptr) {
        summary_->add(answer);
    } else {
        unwritable = writer_.write(text, answer, read_);
    }
    if (!refusal.empty()) diagnostics_.reportAtLine(inputName_, lineNumber_, refusal);
    reportUnwritable(unwritable);
}

// The check of a whole line: under --lenient, of what the lenient reading
// makes of it (kept in read_ for the column "number").
classify::Outcome LineChecker::classifyLine(const textio::LineText& text) {
    // Plain ASCII is checked as it is, without widening.
    if (!lenient_ && text.isAscii()) return classify::classifyNumber(text.ascii());
    return checkText(text.utf16(widened_), lenient_, read_);
}

void LineChecker::endUnfinishedLine() {
    // An empty last piece adds no text but makes the writer close the record with its tail. With
    // no line open there is nothing to end.
    if (inOverLimitLine_) overLimitPiece(textio::LineText(std::string_view()), true);
}

// A line over the limit goes straight through to the output, piece by
// piece, and is answered "エラー" as the check would answer it.
void LineChecker::overLimitPiece(const textio::LineText& piece, bool last) {
    const bool first = !inOverLimitLine_;
    if (first) {
        ++lineNumber_;
        raiseStatus(1);
        unwritableSaid_ = false;
        if (summary_ != nullptr) summary_->add(std::nullopt);
    }
    inOverLimitLine_ = !last;
    std::optional<char32_t> unwritable;
    if (summary_ == nullptr) unwritable = writer_.writeOverLimitPiece(piece, first, last);
    if (first) diagnostics_.reportAtLine(inputName_, lineNumber_, tooLong_);
    if (!unwritableSaid_) unwritableSaid_ = reportUnwritable(unwritable);
}

bool LineChecker::reportUnwritable(std::optional<char32_t> unwritable) {
    if (!unwritable) return false;
    diagnostics_.reportAtLine(
        inputName_, lineNumber_,
        textio::codePointName(*unwritable) + (encoding_ == OutputEncoding::Cp932
                                                  ? " cannot be written in code page 932; written as ?"
                                                  : " cannot be written; written as ?"));
    raiseStatus(2);
    return true;
}

void LineChecker::report(std::string_view file, std::string_view what) {
    diagnostics_.report(file, what);
    raiseStatus(2);
}

// The messages go out only with the records that they are about: where
// the records cannot, the messages are not said either.
bool LineChecker::flushAfterFailure() noexcept {
    try {
        writer_.flush();
        return true;
    } catch (...) {  // the message that follows says enough
        return false;
    }
}

int LineChecker::takeStatus() { return std::exchange(status_, 0); }

// The status only rises: 1, then 2, then 1 again leaves 2, until takeStatus resets it.
void LineChecker::raiseStatus(int status) { status_ = std::max(status_, status); }

}  // namespace numvora::cli
