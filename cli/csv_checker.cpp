#include "cli/csv_checker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "classify/check.h"
#include "classify/result_line.h"
#include "classify/written_number.h"
#include "cli/record_writer.h"
#include "textio/ascii.h"
#include "textio/message_words.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::size_t kFlushAt = std::size_t{1} << 19;
// Room for what follows a record's fields: its answer, the digits and the
// line end.
constexpr std::size_t kTailRoom = textio::AnswerBytes::kSlot + 64;
constexpr std::string_view kUnclosedQuote = "quoted field not closed at the end of the input";

std::u16string utf16(std::string_view text) {
    std::u16string out;
    textio::appendUtf8AsUtf16(text, out);
    return out;
}

// A header name as people type it may have blanks around it ("tel ").
std::u16string_view withoutBlanksAround(std::u16string_view name) {
    constexpr std::u16string_view kBlanks = u" \t\u3000";
    const std::size_t start = name.find_first_not_of(kBlanks);
    if (start == std::u16string_view::npos) return {};
    return name.substr(start, name.find_last_not_of(kBlanks) - start + 1);
}

std::string joinedNames(const std::vector<std::u16string>& names) {
    std::string joined;
    for (const std::u16string& name : names) joined.append(joined.empty() ? "" : ", ").append(utf8(name));
    return joined;
}

// A header that is one field holding another delimiter was read with the
// wrong one: which to try, as the option spells it.
std::string delimiterHint(const textio::CsvRecordPart& header, std::optional<char16_t> given) {
    if (header.fieldCount() != 1) return {};
    const struct {
        char16_t delimiter;
        std::string_view shown;
    } others[] = {{u';', "';'"}, {u'\t', "tab"}, {u',', "','"}};
    for (const auto& other : others) {
        if (other.delimiter != given && header.field(0).find(other.delimiter) != std::u16string_view::npos) {
            return " (the header is one field: try --delimiter " + std::string(other.shown) + ")";
        }
    }
    return {};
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
      columnName_(withoutBlanksAround(utf16(csv_.column.given))),
      columns_{csv_.column.number ? *csv_.column.number - 1 : 0, std::nullopt},
      tails_(csvRecordTails(form_, options.lenient ? NumberColumn::With : NumberColumn::Without, codec)) {}

void CsvChecker::startInput(std::string_view name) {
    inputName_ = name;
    awaitingHeader_ = csv_.header;
}

void CsvChecker::continueInput(std::string_view name, CsvColumns columns) {
    inputName_ = name;
    awaitingHeader_ = false;
    columns_ = columns;
}

void CsvChecker::endInput() {
    if (longer_.count > 0 && summary_ == nullptr) {
        diagnostics_.reportAtLine(inputName_, longer_.firstLine,
                                  "record longer than the header: its answer follows the extra fields (" +
                                      std::to_string(longer_.count) +
                                      (longer_.count == 1 ? " record" : " records") + " in all)");
    }
    longer_ = {};
}

void CsvChecker::record(const textio::CsvRecordPart& given) {
    // The record goes out whole, then the messages about it: where memory
    // runs out in between, no message names a record that is not written.
    const bool header = awaitingHeader_;
    // Bytes kept in the output's encoding are copied as they are; any
    // other record is read as text.
    const bool copied = given.kept && !header && given.firstPart && given.lastPart && summary_ == nullptr &&
                        given.fieldCount() > 0 && form_.delimiter < 0x40 &&
                        (given.keptEncoding == textio::LineEncoding::Utf8) == utf8Out_;
    const std::size_t before = out_.size();
    saidCount_ = 0;
    try {
        if (copied) {
            copyWhole(given);
        } else {
            const textio::CsvRecordPart part = textio::asText(given, codec_, decodedText_, decodedEnds_);
            if (header) {
                readHeader(part);
            } else if (part.firstPart && part.lastPart) {
                writeWhole(part);
            } else {
                writePart(part);
            }
        }
    } catch (...) {
        out_.resize(before);
        saidCount_ = 0;
        throw;
    }
    for (std::size_t i = 0; i < saidCount_; ++i)
        diagnostics_.reportAtLine(inputName_, said_[i].line,
                                  said_[i].lasting.empty() ? said_[i].made : said_[i].lasting);
    saidCount_ = 0;
    if (!header) flushWhenFull();
}

// Kept for record() to say; the strings keep their room from record to
// record.
void CsvChecker::say(std::size_t line, std::string_view what) {
    if (saidCount_ == said_.size()) said_.emplace_back();
    said_[saidCount_].line = line;
    said_[saidCount_].made.assign(what);
    said_[saidCount_].lasting = {};
    ++saidCount_;
}

// The same of a message that outlives the record, which is not copied.
void CsvChecker::sayLasting(std::size_t line, std::string_view what) {
    if (saidCount_ == said_.size()) said_.emplace_back();
    said_[saidCount_].line = line;
    said_[saidCount_].lasting = what;
    ++saidCount_;
}

void CsvChecker::readHeader(const textio::CsvRecordPart& part) {
    if (!part.lastPart) {
        throw CsvHeaderFailure(classify::overMaxCheckedLength("the header row is too long"));
    }
    if (part.fieldCount() == 0) return;  // empty lines before the header are left out
    // Under a summary each input's header names the column afresh; records
    // written go under the first input's header, so a later input must
    // have the same.
    if (summary_ == nullptr) compareWithFirstHeader(part);
    awaitingHeader_ = false;
    std::optional<std::size_t> index;
    std::string others;  // the positions of the name after the first
    for (std::size_t i = 0; i < part.fieldCount(); ++i) {
        if (withoutBlanksAround(part.field(i)) != columnName_) continue;
        if (index) {
            others.append(others.empty() ? "" : ", ").append(std::to_string(i + 1));
        } else {
            index = i;
        }
    }
    if (!others.empty()) {
        say(part.firstLine, "the header names '" + csv_.column.given + "' again in column" +
                                (others.find(',') == std::string::npos ? " " : "s ") + others + "; column " +
                                std::to_string(*index + 1) + " is checked");
    }
    if (!index && csv_.column.number) index = *csv_.column.number - 1;
    if (!index) {
        std::string names;
        for (std::size_t i = 0; i < part.fieldCount(); ++i) {
            names.append(i == 0 ? "" : ", ").append(utf8(part.field(i)));
        }
        throw CsvHeaderFailure("no column '" + csv_.column.given + "' in the header; its names are: " +
                               names + delimiterHint(part, csv_.delimiter));
    }
    columns_ = {*index, part.fieldCount()};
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

void CsvChecker::compareWithFirstHeader(const textio::CsvRecordPart& part) {
    std::vector<std::u16string> names;
    names.reserve(part.fieldCount());
    for (std::size_t i = 0; i < part.fieldCount(); ++i)
        names.emplace_back(withoutBlanksAround(part.field(i)));
    if (!firstHeader_) {
        firstHeader_ = std::move(names);
        firstHeaderInput_ = inputName_;
        return;
    }
    if (names == *firstHeader_) return;
    throw CsvHeaderMismatch("its header (" + joinedNames(names) + ") is not that of " + firstHeaderInput_ +
                            " (" + joinedNames(*firstHeader_) + "), which the output has; not checked");
}

// The answers of a field: one, or under --lenient one for each number of a
// field that holds several.
void CsvChecker::checkField(std::u16string_view field, std::size_t line) {
    separator_ = options_.lenient ? classify::separatorOfNumbers(field, read_) : std::u16string_view();
    if (separator_.empty()) {
        answers_.push_back(check(field, line));
        return;
    }
    numbers_.clear();
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(field.find(separator_, start), field.size());
        if (!answers_.empty()) numbers_.append(separator_);
        const std::optional<classify::Code> answer = check(field.substr(start, end - start), line);
        answers_.push_back(answer);
        if (answer) {
            const auto digits = classify::checkedDigits(read_);
            numbers_.append(digits.begin(), digits.end());
        }
        if (end == field.size()) break;
        start = end + separator_.size();
    }
}

std::optional<classify::Code> CsvChecker::check(std::u16string_view field, std::size_t line) {
    return answerOf(checkText(field, options_.lenient, read_), line);
}

// The checked field of a record kept as bytes.  Plain ASCII, as most
// numbers are, is checked as its bytes where the check is of the text
// itself; anything else is read as text first.
void CsvChecker::checkKeptField(const textio::CsvRecordPart& part) {
    const std::string_view field = part.keptField(columns_.index);
    if (!options_.lenient && textio::isAscii(field)) {
        separator_ = {};
        answers_.push_back(answerOf(classify::classifyNumber(field), part.firstLine));
        return;
    }
    checkedText_.clear();
    textio::decodeKeptFields(field, {}, part.keptEncoding, codec_, checkedText_, decodedEnds_);
    checkField(checkedText_, part.firstLine);
}

// The answer of an outcome; a refusal is said of the line.
std::optional<classify::Code> CsvChecker::answerOf(const classify::Outcome& outcome, std::size_t line) {
    if (outcome.error == classify::InputError::None) return outcome.code;
    sayLasting(line, messages_[outcome.error]);
    return std::nullopt;
}

void CsvChecker::countAnswers() {
    for (const std::optional<classify::Code>& answer : answers_) {
        if (!answer) raiseStatus(1);
        if (summary_ != nullptr) summary_->add(answer);
    }
}

// A record whose field cannot be checked (a quote left open to the end, or
// no such field) is answered "エラー" with its reason; true then.
bool CsvChecker::answeredWithoutItsField(const textio::CsvRecordPart& part) {
    answers_.clear();
    if (part.unclosedQuoteLine) {
        sayLasting(*part.unclosedQuoteLine, kUnclosedQuote);
    } else if (columns_.index >= part.fieldCount()) {
        say(part.firstLine, "no field " + utf8(columnName_));
    } else {
        return false;
    }
    answers_.emplace_back();
    return true;
}

void CsvChecker::writeWhole(const textio::CsvRecordPart& part) {
    if (part.fieldCount() == 0) {
        writeEmptyLine(part.firstLine);
        return;
    }
    if (!answeredWithoutItsField(part)) checkField(part.field(columns_.index), part.firstLine);
    countAnswers();
    if (summary_ != nullptr) return;
    if (columns_.headerWidth && part.fieldCount() > *columns_.headerWidth) longer_.add({part.firstLine, 1});
    row_.clear();
    for (std::size_t i = 0; i < part.fieldCount(); ++i) {
        if (i > 0) put(form_.delimiter);
        appendField(part.field(i), needsCsvQuotes(part.field(i), form_.delimiter));
    }
    padToHeader(part.fieldCount());
    writeRow(part.firstLine);
    if (answers_.size() == 1) {
        writeTail(answers_.front(), true);
    } else {
        writeTailOfSeveral(part.firstLine);
    }
}

// A record whose bytes are already in the output's encoding: only the
// checked field is read as text; the fields are copied, quoted where they
// need it.  The delimiter, quote and line ends are ASCII bytes, which are
// never part of a longer character in the bytes kept.
void CsvChecker::copyWhole(const textio::CsvRecordPart& part) {
    if (!answeredWithoutItsField(part)) checkKeptField(part);
    countAnswers();
    if (columns_.headerWidth && part.fieldCount() > *columns_.headerWidth) longer_.add({part.firstLine, 1});
    const char delimiter = static_cast<char>(form_.delimiter);
    const std::size_t width = std::max(part.fieldCount(), columns_.headerWidth.value_or(0));
    // Written through a pointer into room kept from record to record, for
    // the most the record can take (every byte a quote, doubled; each
    // field's quotes and delimiter; its tail), then appended whole: a field
    // costs a copy, not an append, and no room is filled before it is
    // written.
    const std::size_t most = 2 * part.keptBytes.size() + 3 * width + kTailRoom;
    if (copied_.size() < most) copied_.resize(most);
    char* const start = copied_.data();
    char* o = start;
    if (part.delimiter == form_.delimiter) {
        // Between the fields that the reader told need quotes, the kept
        // bytes are the record as it is written, delimiters and all: copied
        // a run at a time.
        std::size_t from = 0;
        for (const std::size_t quoted : part.quotedFields) {
            const std::size_t fieldStart = quoted == 0 ? 0 : part.ends[quoted - 1] + 1;
            o = std::copy_n(part.keptBytes.data() + from, fieldStart - from, o);
            *o++ = '"';
            o = copyDoublingQuotes(part.keptField(quoted), o);
            *o++ = '"';
            from = part.ends[quoted];
        }
        o = std::copy(part.keptBytes.begin() + static_cast<std::ptrdiff_t>(from), part.keptBytes.end(), o);
    } else {  // the fields, with another delimiter between them
        for (std::size_t i = 0; i < part.fieldCount(); ++i) {
            const std::string_view field = part.keptField(i);
            if (i > 0) *o++ = delimiter;
            if (!needsCsvQuotes(field, delimiter)) {
                o = std::copy(field.begin(), field.end(), o);
                continue;
            }
            *o++ = '"';
            o = copyDoublingQuotes(field, o);
            *o++ = '"';
        }
    }
    o = std::fill_n(o, width - part.fieldCount(), delimiter);
    if (answers_.size() == 1) {
        o = copyTail(answers_.front(), o);
        out_.append(start, static_cast<std::size_t>(o - start));
    } else {
        out_.append(start, static_cast<std::size_t>(o - start));
        writeTailOfSeveral(part.firstLine);
    }
}

// An empty line holds no field to check: it stays an empty line, and is
// not counted.
void CsvChecker::writeEmptyLine(std::size_t line) {
    if (summary_ != nullptr) return;
    row_.clear();
    put(lineEnd());
    writeRow(line);
}

// A record cut short gets its missing fields, empty, so that its answer is
// under the header's "answer".
void CsvChecker::padToHeader(std::size_t fields) {
    if (!columns_.headerWidth) return;
    for (std::size_t i = fields; i < *columns_.headerWidth; ++i) put(form_.delimiter);
}

// A record too long to check goes straight through, part by part, and is
// answered "エラー".  A field that spans parts is always quoted, since what
// is still to come may need it.
void CsvChecker::writePart(const textio::CsvRecordPart& part) {
    if (part.firstPart) {
        say(part.firstLine, classify::overMaxCheckedLength("record too long to check"));
        raiseStatus(1);
        fieldsWritten_ = 0;
    }
    if (part.lastPart && part.unclosedQuoteLine) sayLasting(*part.unclosedQuoteLine, kUnclosedQuote);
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
    if (part.lastPart) {
        if (columns_.headerWidth && fieldsWritten_ > *columns_.headerWidth) longer_.add({part.firstLine, 1});
        padToHeader(fieldsWritten_);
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
    doubled_.clear();
    appendDoublingQuotes(field, doubled_);
    put(doubled_);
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
        say(line,
            textio::codePointName(first->character) + " cannot be written in code page 932; written as ?");
        raiseStatus(2);
    }
}

void CsvChecker::writeTail(std::optional<classify::Code> answer, bool afterFields) {
    std::array<char, kTailRoom> tail;
    const std::size_t skipped = afterFields ? 0 : 1;  // the delimiter is one byte in either encoding
    const char* const end = copyTail(answer, tail.data());
    out_.append(tail.data() + skipped, static_cast<std::size_t>(end - tail.data()) - skipped);
}

// Copies what follows a record's fields to out, which has kTailRoom bytes,
// and returns its end: the answer's whole slot, a fixed size that needs no
// call, of which only the answer's bytes count, then under --lenient the
// digits and the line end.
char* CsvChecker::copyTail(std::optional<classify::Code> answer, char* out) const {
    const std::size_t slot = classify::answerOf(answer);
    std::memcpy(out, tails_.slot(slot), textio::AnswerBytes::kSlot);
    out += tails_[slot].size();
    if (!options_.lenient) return out;
    if (answer) {
        const auto digits = classify::checkedDigits(read_);
        out = std::copy(digits.begin(), digits.end(), out);
    }
    return std::copy(form_.lineEnd.bytes.begin(), form_.lineEnd.bytes.end(), out);
}

// The answers of a field that holds several numbers, joined by its own
// separator, and so their digits.
void CsvChecker::writeTailOfSeveral(std::size_t line) {
    std::u16string answers;
    for (std::size_t i = 0; i < answers_.size(); ++i) {
        if (i > 0) answers.append(separator_);
        answers.append(shownAnswer(answers_[i], form_.encoding));
    }
    row_.clear();
    put(form_.delimiter);
    appendField(answers, needsCsvQuotes(answers, form_.delimiter));
    put(form_.delimiter);
    appendField(numbers_, needsCsvQuotes(numbers_, form_.delimiter));
    put(lineEnd());
    writeRow(line);
}

std::u16string_view CsvChecker::lineEnd() const { return form_.lineEnd.text; }

void CsvChecker::flushWhenFull() {
    if (out_.size() >= kFlushAt) flush();
}

void CsvChecker::flush() {
    // Messages go out even when there are no records to write.
    diagnostics_.flush();
    if (out_.empty()) return;
    std::string bytes;
    // out_ is emptied before the write, so bytes whose write throws are not written again by a
    // later flush.
    bytes.swap(out_);
    writeRecordBytes(records_, bytes);
    bytes.clear();
    out_.swap(bytes);  // keeps the buffer
}

bool CsvChecker::flushAfterFailure() noexcept {
    try {
        flush();
        return true;
    } catch (...) {  // the message that follows says enough
        return false;
    }
}

// Resets the status, so that one run's result does not carry over into the next.
int CsvChecker::takeStatus() { return std::exchange(status_, 0); }

}  // namespace numvora::cli
