#include "cli/csv_checker.h"

#include <algorithm>
#include <utility>

#include "classify/check.h"
#include "classify/result_line.h"
#include "classify/written_number.h"
#include "textio/describe.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 19;
constexpr std::string_view kUnclosedQuote = "quoted field not closed at the end of the input";

std::string utf8(std::u16string_view text) {
    std::string out;
    textio::appendUtf16AsUtf8(text, out);
    return out;
}

std::u16string utf16(std::string_view text) {
    std::u16string out;
    textio::appendUtf8AsUtf16(text, out);
    return out;
}

}  // namespace

CsvChecker::CsvChecker(const CheckOptions& options, CsvOptions csv, std::ostream& records,
                       Diagnostics& diagnostics, textio::Cp932Codec& codec, AnswerSummary* summary)
    : options_(options),
      csv_(std::move(csv)),
      records_(records),
      diagnostics_(diagnostics),
      codec_(codec),
      summary_(summary),
      form_(csv_.output),
      utf8Out_(recordBytesOf(form_.encoding) == textio::TextEncoding::Utf8),
      columnName_(utf16(csv_.column.given)),
      columnIndex_(csv_.column.number ? *csv_.column.number - 1 : 0),
      tails_(csvRecordTails(form_, options.lenient ? NumberColumn::With : NumberColumn::Without, codec)) {
    for (std::size_t i = 0; i < messages_.size(); ++i) {
        messages_[i] = utf8(classify::inputErrorMessage(static_cast<classify::InputError>(i)));
    }
}

void CsvChecker::startInput(std::string_view name) {
    inputName_ = name;
    awaitingHeader_ = csv_.header;
}

void CsvChecker::continueInput(std::string_view name, std::size_t columnIndex) {
    inputName_ = name;
    awaitingHeader_ = false;
    columnIndex_ = columnIndex;
}

void CsvChecker::record(const textio::CsvRecordPart& part) {
    if (awaitingHeader_) {
        readHeader(part);
        return;
    }
    if (part.firstPart && part.lastPart) {
        writeWhole(part);
    } else {
        writePart(part);
    }
    flushWhenFull();
}

void CsvChecker::readHeader(const textio::CsvRecordPart& part) {
    if (!part.lastPart) {
        throw CsvHeaderFailure("the header row is too long (over 32767 characters)");
    }
    awaitingHeader_ = false;
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < part.fieldCount() && !index; ++i) {
        if (part.field(i) == columnName_) index = i;
    }
    if (!index && csv_.column.number) index = *csv_.column.number - 1;
    if (!index) {
        std::string names;
        for (std::size_t i = 0; i < part.fieldCount(); ++i) {
            names.append(i == 0 ? "" : ", ").append(utf8(part.field(i)));
        }
        throw CsvHeaderFailure("no column '" + csv_.column.given +
                               "' in the header; its names are: " + names);
    }
    columnIndex_ = *index;
    if (headerWritten_ || summary_ != nullptr) return;
    headerWritten_ = true;
    row_.clear();
    for (std::size_t i = 0; i < part.fieldCount(); ++i) {
        if (i > 0) put(form_.delimiter);
        appendField(part.field(i), needsCsvQuotes(part.field(i), form_.delimiter));
    }
    if (part.fieldCount() > 0) put(form_.delimiter);
    put(u"answer");
    if (options_.lenient) {
        put(form_.delimiter);
        put(u"number");
    }
    put(form_.lineEnd.text);
    writeRow(part.firstLine);
}

std::optional<classify::Code> CsvChecker::check(std::u16string_view field, std::size_t line) {
    classify::Outcome outcome;
    if (options_.lenient) {
        classify::readWrittenNumber(field, read_);
        outcome = classify::classifyNumber(std::u16string_view(read_));
    } else {
        outcome = classify::classifyNumber(field);
    }
    if (outcome.error == classify::InputError::None) return outcome.code;
    diagnostics_.reportAtLine(inputName_, line, messages_[static_cast<std::size_t>(outcome.error)]);
    return std::nullopt;
}

void CsvChecker::writeWhole(const textio::CsvRecordPart& part) {
    std::optional<classify::Code> answer;
    if (part.unclosedQuoteLine) {
        diagnostics_.reportAtLine(inputName_, *part.unclosedQuoteLine, kUnclosedQuote);
    } else if (columnIndex_ >= part.fieldCount()) {
        diagnostics_.reportAtLine(inputName_, part.firstLine, "no field " + csv_.column.given);
    } else {
        answer = check(part.field(columnIndex_), part.firstLine);
    }
    if (!answer) raiseStatus(1);
    if (summary_ != nullptr) {
        summary_->add(answer);
        return;
    }
    row_.clear();
    for (std::size_t i = 0; i < part.fieldCount(); ++i) {
        if (i > 0) put(form_.delimiter);
        appendField(part.field(i), needsCsvQuotes(part.field(i), form_.delimiter));
    }
    writeRow(part.firstLine);
    writeTail(answer, part.fieldCount() > 0);
}

// A record too long to check goes straight through, part by part, and is
// answered "エラー".  A field that spans parts is always quoted, since what
// is still to come may need it.
void CsvChecker::writePart(const textio::CsvRecordPart& part) {
    if (part.firstPart) {
        diagnostics_.reportAtLine(inputName_, part.firstLine,
                                  "record too long to check (over 32767 characters)");
        raiseStatus(1);
        fieldsWritten_ = 0;
    }
    if (part.lastPart && part.unclosedQuoteLine) {
        diagnostics_.reportAtLine(inputName_, *part.unclosedQuoteLine, kUnclosedQuote);
    }
    if (summary_ != nullptr) {
        if (part.lastPart) summary_->add(std::nullopt);
        return;
    }
    row_.clear();
    for (std::size_t i = 0; i < part.fieldCount(); ++i) {
        const std::u16string_view field = part.field(i);
        const bool continues = i == 0 && part.continuesField;
        const bool goesOn = i + 1 == part.fieldCount() && part.fieldGoesOn;
        if (continues) {
            putDoubledQuotes(field);
            if (!goesOn) put(u'"');
            continue;
        }
        if (fieldsWritten_++ > 0) put(form_.delimiter);
        if (goesOn) {
            put(u'"');
            putDoubledQuotes(field);
        } else {
            appendField(field, needsCsvQuotes(field, form_.delimiter));
        }
    }
    writeRow(part.firstLine);
    if (part.lastPart) writeTail(std::nullopt, fieldsWritten_ > 0);
}

void CsvChecker::appendField(std::u16string_view field, bool quoted) {
    if (!quoted) {
        put(field);
        return;
    }
    put(u'"');
    putDoubledQuotes(field);
    put(u'"');
}

void CsvChecker::putDoubledQuotes(std::u16string_view field) {
    for (std::size_t quote = field.find(u'"'); quote != std::u16string_view::npos; quote = field.find(u'"')) {
        put(field.substr(0, quote + 1));
        put(u'"');
        field.remove_prefix(quote + 1);
    }
    put(field);
}

// UTF-8 goes straight onto the output; code page 932 is gathered in row_
// for one call of the converter a record.
void CsvChecker::put(std::u16string_view text) {
    if (!utf8Out_) {
        row_.append(text);
        return;
    }
    textio::appendEncoded(text, textio::TextEncoding::Utf8, codec_, out_);
}

void CsvChecker::put(char16_t asciiCharacter) {
    if (utf8Out_) {
        out_.push_back(static_cast<char>(asciiCharacter));
    } else {
        row_.push_back(asciiCharacter);
    }
}

// Encodes what row_ gathered onto the output.
void CsvChecker::writeRow(std::size_t line) {
    if (utf8Out_) return;
    if (const auto first = textio::appendEncoded(row_, textio::TextEncoding::Cp932, codec_, out_)) {
        diagnostics_.reportAtLine(
            inputName_, line,
            textio::codePointName(first->character) + " cannot be written in code page 932; written as ?");
        raiseStatus(2);
    }
}

void CsvChecker::writeTail(std::optional<classify::Code> answer, bool afterFields) {
    const std::string_view tail = tails_[classify::answerOf(answer)];
    out_.append(tail.substr(afterFields ? 0 : 1));  // the delimiter is one byte in either encoding
    if (!options_.lenient) return;
    if (answer) {
        const auto digits = classify::checkedDigits(read_);
        out_.append(digits.data(), digits.size());
    }
    out_.append(form_.lineEnd.bytes);
}

void CsvChecker::flushWhenFull() {
    if (out_.size() >= kFlushAt) flush();
}

void CsvChecker::flush() {
    diagnostics_.flush();
    if (out_.empty()) return;
    std::string bytes;
    bytes.swap(out_);
    writeRecordBytes(records_, bytes);
    bytes.clear();
    out_.swap(bytes);  // keeps the buffer
}

void CsvChecker::flushAfterOutOfMemory() noexcept {
    try {
        flush();
    } catch (...) {  // the message that follows says enough
    }
}

int CsvChecker::takeStatus() { return std::exchange(status_, 0); }

}  // namespace numvora::cli
