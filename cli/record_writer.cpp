#include "cli/record_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include "classify/captions.h"
#include "classify/check.h"
#include "classify/result_line.h"
#include "textio/describe.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::size_t kFlushSize = std::size_t{1} << 19;
constexpr std::size_t kErrorTail = classify::kCaptionCount;

}  // namespace

bool needsCsvQuotes(std::u16string_view field) {
    // Each of the four is at most ','; most characters are past it.
    return std::any_of(field.begin(), field.end(), [](char16_t c) {
        return c <= u',' && (c == u',' || c == u'"' || c == u'\r' || c == u'\n');
    });
}

std::u16string csvField(std::u16string_view field) {
    if (!needsCsvQuotes(field)) return std::u16string(field);
    std::u16string quoted = u"\"";
    for (const char16_t c : field) {
        if (c == u'"') quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

std::u16string shownAnswer(std::optional<classify::Code> answer, OutputEncoding encoding) {
    std::u16string out(answer ? classify::captionText(*answer) : classify::kErrorMark);
    if (encoding == OutputEncoding::Utf8) {
        for (std::size_t at = out.find(u"\r\n"); at != std::u16string::npos; at = out.find(u"\r\n", at)) {
            out.erase(at, 1);
        }
    }
    return out;
}

RecordWriter::RecordWriter(OutputFormat format, OutputEncoding encoding, textio::Cp932Codec& codec,
                           std::ostream& out, NumberColumn numberColumn, CsvHeader header)
    : format_(format),
      encoding_(encoding),
      numberColumn_(format == OutputFormat::Csv && numberColumn == NumberColumn::With),
      lineEnd_(encoding == OutputEncoding::Utf8 ? "\n" : "\r\n"),
      codec_(codec),
      out_(out) {
    const std::u16string_view lineEnd = encoding_ == OutputEncoding::Utf8 ? u"\n" : u"\r\n";
    for (std::size_t i = 0; i < tails_.size(); ++i) {
        const std::u16string shown = shownAnswer(
            i == kErrorTail ? std::nullopt : std::optional(static_cast<classify::Code>(i)), encoding_);
        std::u16string tail;
        if (format_ == OutputFormat::List) {
            tail.append(classify::kResultSeparator).append(shown);
        } else {
            tail.append(u",").append(csvField(shown));
        }
        tail += numberColumn_ ? u"," : lineEnd;
        const std::string bytes = encodeText(tail);
        if (bytes.size() > kTailSlot) throw std::logic_error("an answer does not fit its slot");
        std::copy(bytes.begin(), bytes.end(), tails_[i].bytes.begin());
        tails_[i].size = bytes.size();
    }
    capacity_ = kFlushSize;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    if (format_ == OutputFormat::Csv && header == CsvHeader::With) {
        const std::u16string_view row = numberColumn_ ? u"line,answer,number" : u"line,answer";
        append(encodeText(std::u16string(row) + std::u16string(lineEnd)));
    }
}

RecordWriter::~RecordWriter() = default;

std::string RecordWriter::encodeText(std::u16string_view text) {
    std::string bytes;
    if (encoding_ == OutputEncoding::Utf8) {
        textio::appendUtf16AsUtf8(text, bytes);
    } else if (codec_.encode(text, bytes)) {
        // Every caption and mark is code page 932 text; only a broken
        // build could get here.
        throw std::logic_error("an answer cannot be written in code page 932");
    }
    return bytes;
}

char* RecordWriter::room(std::size_t size) {
    if (used_ + size > capacity_) {
        flush();
        if (size > capacity_) {  // a very long line
            capacity_ = size;
            buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
    }
    return buffer_.get() + used_;
}

void RecordWriter::append(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), room(bytes.size()));
    used_ += bytes.size();
}

void RecordWriter::appendTail(const Tail& tail) {
    std::memcpy(room(kTailSlot), tail.bytes.data(), kTailSlot);
    used_ += tail.size;
}

std::optional<char32_t> RecordWriter::appendLine(std::u16string_view line) {
    // Most lines are plain ASCII: the same bytes in UTF-8 and code page 932,
    // copied without a trip through a converter.
    char* target = room(line.size());
    char16_t seen = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        seen |= line[i];
        target[i] = static_cast<char>(line[i]);
    }
    if (seen < 0x80) {
        used_ += line.size();
        return std::nullopt;
    }
    return appendConverted(line);
}

std::optional<char32_t> RecordWriter::appendConverted(std::u16string_view line) {
    scratch_.clear();
    if (encoding_ == OutputEncoding::Utf8) {
        textio::appendUtf16AsUtf8(line, scratch_);
        append(scratch_);
        return std::nullopt;
    }
    const auto first = textio::encodeReplacingUnholdable(codec_, line, scratch_);
    append(scratch_);
    if (!first) return std::nullopt;
    return first->character;
}

std::optional<char32_t> RecordWriter::appendCsvQuoted(const textio::LineText& text) {
    if (text.isAscii()) {
        std::string_view rest = text.ascii();
        for (std::size_t quote = rest.find('"'); quote != std::string_view::npos; quote = rest.find('"')) {
            append(rest.substr(0, quote + 1));
            append("\"");
            rest.remove_prefix(quote + 1);
        }
        append(rest);
        return std::nullopt;
    }
    std::u16string doubled;
    for (const char16_t c : text.decoded()) {
        if (c == u'"') doubled += u'"';
        doubled += c;
    }
    return appendLine(doubled);
}

std::optional<char32_t> RecordWriter::write(const textio::LineText& line,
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
    appendTail(tails_[answer ? static_cast<std::size_t>(*answer) : kErrorTail]);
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
        appendTail(tails_[kErrorTail]);
        if (numberColumn_) append(lineEnd_);
    }
    return unwritable;
}

void RecordWriter::flush() {
    if (beforeHandingOn_) beforeHandingOn_();
    if (used_ == 0) return;
    const std::size_t used = used_;
    used_ = 0;
    writeRecordBytes(out_, std::string_view(buffer_.get(), used));
}

void writeRecordBytes(std::ostream& out, std::string_view bytes) {
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed here, not at exit, where a failing write (a full disk) would
    // go unseen and the command would end as if all were written.
    out.flush();
    if (!out) throw OutputFailure(textio::errnoReason(errno, "standard output cannot be written"));
}

}  // namespace numvora::cli
