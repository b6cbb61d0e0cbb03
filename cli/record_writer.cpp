/*
 * Builds the output records in one large buffer and passes them to the stream in big writes. The
 * bytes that follow a line are prepared for each answer in the constructor, so a record is the
 * line, converted or quoted where needed, a copied tail, and the checked digits if there is a
 * number column. recordStart_ ties the steps together: what lies before it may go out, and what
 * lies after it moves to the front when space runs short or is dropped when a step throws. The
 * caller has to end with flush, since destruction writes nothing.
 */
#include "cli/record_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "classify/check.h"
#include "classify/result_line.h"
#include "textio/message_words.h"

namespace numvora::cli {
namespace {

constexpr std::size_t kFlushSize = std::size_t{1} << 19;

}  // namespace

bool needsCsvQuotes(std::u16string_view field, char16_t delimiter) {
    // Each of the four is at most ';'; most characters are past it.
    return std::any_of(field.begin(), field.end(), [delimiter](char16_t c) {
        // The first comparison is a shortcut that limits the delimiter: a tab, comma or semicolon
        // is found, while '|' (0x7C) would be passed over.
        return c <= u';' && (c == delimiter || c == u'"' || c == u'\r' || c == u'\n');
    });
}

bool needsCsvQuotes(std::string_view bytes, char delimiter) {
    // Eight bytes at a time, since every field of a record copied as bytes
    // is asked: a byte equal to one of the four leaves a zero byte in the
    // word xor'ed with it, which (x - 0x01..) & ~x & 0x80.. shows.
    const auto everyByte = [](unsigned char b) { return std::uint64_t{b} * 0x0101010101010101U; };
    const std::uint64_t delimiters = everyByte(static_cast<unsigned char>(delimiter));
    const auto hasZeroByte = [](std::uint64_t x) {
        // A zero byte becomes 0xFF in the subtraction, and its top bit survives both masks. The
        // borrow can also mark a 0x01 byte above a zero one, but then a real zero exists, so the
        // yes or no stays exact.
        return ((x - 0x0101010101010101U) & ~x & 0x8080808080808080U) != 0;
    };
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (hasZeroByte(word ^ delimiters) || hasZeroByte(word ^ everyByte('"')) ||
            hasZeroByte(word ^ everyByte('\r')) || hasZeroByte(word ^ everyByte('\n')))
            return true;
    }
    // The last 0 to 7 bytes: a field of 10 is one word and two bytes checked here.
    return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                       [delimiter](char c) { return c == delimiter || c == '"' || c == '\r' || c == '\n'; });
}

std::u16string csvField(std::u16string_view field, char16_t delimiter) {
    // An empty field comes back empty, without quotes; a"b becomes "a""b".
    if (!needsCsvQuotes(field, delimiter)) return std::u16string(field);
    std::u16string quoted = u"\"";
    appendDoublingQuotes(field, quoted);
    quoted += u'"';
    return quoted;
}

std::u16string shownAnswer(std::optional<classify::Code> answer, OutputEncoding encoding) {
    return classify::answerText(classify::answerOf(answer), lineEndOf(encoding).text);
}

textio::AnswerBytes recordTails(OutputFormat format, OutputEncoding encoding, NumberColumn numberColumn,
                                textio::Cp932Codec& codec) {
    const std::u16string_view lineEnd = lineEndOf(encoding).text;
    if (format == OutputFormat::List)
        return {classify::resultLineTails(lineEnd), recordBytesOf(encoding), codec};
    return csvRecordTails({encoding, u',', lineEndOf(encoding)}, numberColumn, codec);
}

textio::AnswerBytes csvRecordTails(const CsvForm& form, NumberColumn numberColumn,
                                   textio::Cp932Codec& codec) {
    const std::u16string_view lineEnd = form.lineEnd.text;
    std::array<std::u16string, classify::kAnswerCount> tails;
    for (std::size_t answer = 0; answer < tails.size(); ++answer) {
        tails[answer].push_back(form.delimiter);
        // The index is the Answer's own value, by which appendTail picks the slot. A caption with
        // a line break in it gets its quotes here.
        tails[answer].append(
            csvField(classify::answerText(static_cast<classify::Answer>(answer), lineEnd), form.delimiter));
        if (numberColumn == NumberColumn::With) {
            tails[answer].push_back(form.delimiter);
        } else {
            tails[answer].append(lineEnd);
        }
    }
    return {tails, recordBytesOf(form.encoding), codec};
}

// numberColumn_ is false for the list format whatever was asked, and must stay declared before
// tails_, whose preparation reads it. codec and out are held by reference and must outlive the
// writer.
RecordWriter::RecordWriter(OutputFormat format, OutputEncoding encoding, textio::Cp932Codec& codec,
                           std::ostream& out, NumberColumn numberColumn, CsvHeader header)
    : format_(format),
      bytes_(recordBytesOf(encoding)),
      numberColumn_(format == OutputFormat::Csv && numberColumn == NumberColumn::With),
      lineEnd_(lineEndOf(encoding).bytes),
      codec_(codec),
      out_(out),
      tails_(
          recordTails(format, encoding, numberColumn_ ? NumberColumn::With : NumberColumn::Without, codec)) {
    capacity_ = kFlushSize;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    if (format_ == OutputFormat::Csv && header == CsvHeader::With) {
        std::u16string row(numberColumn_ ? u"line,answer,number" : u"line,answer");
        row.append(lineEndOf(encoding).text);
        appendLine(row);
        headerBytes_ = used_;
    }
}

RecordWriter::~RecordWriter() = default;

// A full buffer hands on the whole records before the one being written,
// which moves to the front.
char* RecordWriter::reserve(std::size_t size) {
    // With 524,000 of 524,288 bytes used, the current record starting at 523,900 and 1,000 more
    // wanted, 523,900 bytes go out, 100 move to the front and the 1,100 fit. A pointer from an
    // earlier call is invalid after that.
    if (used_ + size > capacity_) {
        handOn(recordStart_);
        if (used_ + size > capacity_) {  // a very long line
            auto bigger = std::make_unique_for_overwrite<char[]>(used_ + size);
            std::copy_n(buffer_.get(), used_, bigger.get());
            buffer_ = std::move(bigger);
            capacity_ = used_ + size;
        }
    }
    return buffer_.get() + used_;
}

// Hands on the first end bytes, which are gone afterwards, whether the
// stream took them or not.
void RecordWriter::handOn(std::size_t end) {
    // Runs even when end is 0, as it is when the first record in the buffer outgrows it.
    if (beforeHandingOn_) beforeHandingOn_();
    if (end == 0) return;
    headerBytes_ = 0;
    const auto drop = [&] {
        std::memmove(buffer_.get(), buffer_.get() + end, used_ - end);
        used_ -= end;
        // end is either recordStart_ or, from flush, used_ with recordStart_ equal to it, so this
        // cannot go below zero.
        recordStart_ -= end;
    };
    try {
        writeRecordBytes(out_, std::string_view(buffer_.get(), end));
    } catch (...) {
        // Dropped on failure too, so that a later flush does not send the same bytes twice.
        drop();
        throw;
    }
    drop();
}

void RecordWriter::append(std::string_view bytes) {
    // bytes must not point into buffer_, whose contents reserve may move or replace.
    std::copy(bytes.begin(), bytes.end(), reserve(bytes.size()));
    used_ += bytes.size();
}

void RecordWriter::appendTail(classify::Answer answer) {
    // The whole slot is copied, a fixed size that needs no call; only the
    // answer's bytes count.
    std::memcpy(reserve(textio::AnswerBytes::kSlot), tails_.slot(answer), textio::AnswerBytes::kSlot);
    // The next append overwrites what the slot holds beyond the tail's own bytes.
    used_ += tails_[answer].size();
}

std::optional<char32_t> RecordWriter::appendLine(std::u16string_view line) {
    scratch_.clear();
    const auto first = textio::appendEncoded(line, bytes_, codec_, scratch_);
    append(scratch_);
    if (!first) return std::nullopt;
    return first->character;
}

std::optional<char32_t> RecordWriter::appendCsvQuoted(const textio::LineText& text) {
    if (text.isAscii()) {
        scratch_.clear();
        appendDoublingQuotes(text.ascii(), scratch_);
        append(scratch_);
        return std::nullopt;
    }
    // Quotes are doubled before encoding, so that one conversion gives both the bytes and the
    // first character that cannot be held.
    std::u16string doubled;
    appendDoublingQuotes(text.decoded(), doubled);
    return appendLine(doubled);
}

std::optional<char32_t> RecordWriter::write(const textio::LineText& line,
                                            std::optional<classify::Code> answer,
                                            std::u16string_view checked) {
    recordStart_ = used_;
    try {
        return appendRecord(line, answer, checked);
    } catch (...) {  // no record goes out cut short
        // A hand-on during the record has moved recordStart_ along with the bytes, so it still
        // marks the record's first byte.
        used_ = recordStart_;
        throw;
    }
}

std::optional<char32_t> RecordWriter::appendRecord(const textio::LineText& line,
                                                   std::optional<classify::Code> answer,
                                                   std::u16string_view checked) {
    std::optional<char32_t> unwritable;
    // A line too long to check is quoted whether it comes whole or in
    // pieces (writeOverLimitPiece), so that its record does not depend on
    // how it was read.
    const bool quoted = format_ == OutputFormat::Csv &&
                        (line.size() > classify::kMaxCheckedLength ||
                         (line.isAscii() ? line.ascii().find_first_of(",\"\r\n") != std::string_view::npos
                                         : needsCsvQuotes(line.decoded())));
    if (quoted) {
        append("\"");
        unwritable = appendCsvQuoted(line);
        append("\"");
    } else if (line.isAscii()) {
        append(line.ascii());
    } else {
        unwritable = appendLine(line.decoded());
    }
    appendTail(classify::answerOf(answer));
    if (numberColumn_) {
        if (answer) {
            const auto digits = classify::checkedDigits(checked);
            append(std::string_view(digits.data(), digits.size()));
        }
        append(lineEnd_);
    }
    return unwritable;
}

std::optional<char32_t> RecordWriter::writeOverLimitPiece(const textio::LineText& piece, bool first,
                                                          bool last) {
    // Set anew for each piece, so earlier pieces can go out while the line is still being read and
    // the buffer need not hold all of it. A throw takes back this piece only.
    recordStart_ = used_;
    try {
        return appendOverLimitPiece(piece, first, last);
    } catch (...) {
        used_ = recordStart_;
        throw;
    }
}

std::optional<char32_t> RecordWriter::appendOverLimitPiece(const textio::LineText& piece, bool first,
                                                           bool last) {
    const bool csv = format_ == OutputFormat::Csv;
    if (first && csv) append("\"");
    std::optional<char32_t> unwritable;
    if (csv) {
        unwritable = appendCsvQuoted(piece);
    } else if (piece.isAscii()) {
        append(piece.ascii());
    } else {
        unwritable = appendLine(piece.decoded());
    }
    if (last) {
        if (csv) append("\"");
        appendTail(classify::kErrorAnswer);
        // The number stays empty: the tail ended with the delimiter, and the line end follows at
        // once.
        if (numberColumn_) append(lineEnd_);
    }
    return unwritable;
}

void RecordWriter::flush() {
    recordStart_ = used_;
    handOn(used_);
}

void writeRecordBytes(std::ostream& out, std::string_view bytes) {
    // Cleared so that an error left by some earlier call is not given as the reason.
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed here, not at exit, where a failing write (a full disk) would
    // go unseen and the command would end as if all were written.
    out.flush();
    // Covers both the write and the flush. A failed stream stays failed until its state is
    // cleared, so later calls throw too.
    if (!out) throw OutputFailure(textio::errnoReason(errno, "standard output cannot be written"));
}

}  // namespace numvora::cli
