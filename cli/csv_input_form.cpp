/*
 * Learns from a CSV input's first bytes which form the output should take, and keeps those bytes
 * for the check that follows. readCsvHead feeds each piece through a line reader into a probe that
 * waits for the first record to end. csvFormOf turns the encoding, mark and line end found into a
 * form. HeadThenRest then replays the kept bytes before reading on, so it needs the source that
 * the head was read from.
 */
#include "cli/csv_input_form.h"

#include <algorithm>
#include <utility>

#include "classify/check.h"
#include "textio/csv_reader.h"

namespace numvora::cli {
namespace {

using Encoding = textio::LineChunkReader::Encoding;

// The limit is tested before a read, not after it, so the head can grow past kCsvHeadLimit by up
// to 65535 bytes.
constexpr std::size_t kHeadPiece = std::size_t{1} << 16;

bool decided(Encoding encoding) { return encoding != Encoding::Undecided && encoding != Encoding::Unmarked; }

// Reads the lines of the head as the CSV reader does, up to the line end
// of its first record.  A CR that ends a piece may yet be followed by its
// LF, which the next piece tells.
class FirstRecordEnd final : public textio::LineSink, public textio::CsvRecordSink {
public:
    FirstRecordEnd(const textio::LineChunkReader& lines, std::optional<char16_t> delimiter)
        : records_(lines, delimiter, *this, classify::kMaxCheckedLength) {}

    void line(const textio::LineText& text, textio::LinePart part) override {
        if (!recordEnded_) records_.line(text, part);
    }
    void lineEnded(textio::LineEnd end) override {
        // Once the record has ended, only the next line end matters. If one piece ends in "a\r"
        // and the next starts with "\nb", Cr is stored first and LfAfterCr then makes it CrLf; any
        // other line end leaves Cr standing.
        if (end_) {
            if (crPending_ && end == textio::LineEnd::LfAfterCr) end_ = textio::LineEnd::CrLf;
            crPending_ = false;
            return;
        }
        // The reader calls record() from here when this line end completes a record, so
        // recordEnded_ can be tested only afterwards. A line end inside quotes leaves it false.
        records_.lineEnded(end);
        if (recordEnded_) {
            end_ = end;
            crPending_ = end == textio::LineEnd::Cr;
        }
    }
    // Empty lines before the header are no record of the input's.
    void record(const textio::CsvRecordPart& part) override {
        recordEnded_ = recordEnded_ || (part.lastPart && part.fieldCount() > 0);
    }
    // The input ended.
    void finish() { crPending_ = false; }

    bool known() const { return end_ && !crPending_; }
    std::optional<textio::LineEnd> end() const { return end_; }

private:
    textio::CsvReader records_;
    bool recordEnded_ = false;
    bool crPending_ = false;
    std::optional<textio::LineEnd> end_;
};

LineEnd lineEndBytes(textio::LineEnd end) {
    switch (end) {
        case textio::LineEnd::Lf: return {"\n", u"\n"};
        case textio::LineEnd::Cr: return {"\r", u"\r"};
        case textio::LineEnd::CrLf:
        case textio::LineEnd::LfAfterCr: break;
    }
    return {"\r\n", u"\r\n"};
}

}  // namespace

CsvForm csvFormOf(Encoding encoding, bool utf8Mark, std::optional<textio::LineEnd> firstRecordEnd,
                  const CsvHeadReading& reading) {
    CsvForm form;
    form.delimiter = reading.delimiter.value_or(textio::CsvReader::defaultDelimiter(encoding));
    // A fixed output encoding settles the mark and the line end too, so the input's are ignored;
    // the delimiter above still follows the input's encoding unless one was given.
    if (reading.encoding) {
        form.encoding = *reading.encoding;
        form.lineEnd = lineEndOf(form.encoding);
        return form;
    }
    switch (encoding) {
        case Encoding::Cp932: form.encoding = OutputEncoding::Cp932; break;
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: form.encoding = OutputEncoding::Utf16; break;
        case Encoding::Utf8:
        case Encoding::Undecided:
        case Encoding::Unmarked:
            form.encoding = utf8Mark ? OutputEncoding::Utf8WithMark : OutputEncoding::Utf8;
            break;
    }
    form.lineEnd = firstRecordEnd ? lineEndBytes(*firstRecordEnd) : lineEndOf(form.encoding);
    return form;
}

CsvHead readCsvHead(textio::ByteSource& source, const CsvHeadReading& reading, textio::Cp932Codec& codec) {
    CsvHead head;
    textio::LineChunkReader lines(codec, classify::kMaxCheckedLength, reading.unmarked);
    lines.reportLineEnds();
    FirstRecordEnd probe(lines, reading.delimiter);
    // A terminal shows the answer to each record as it is typed.
    const bool recordEndOnly = reading.encoding || source.isTerminal();
    try {
        while (!(probe.known() && (recordEndOnly || decided(lines.encoding()))) &&
               head.bytes.size() < kCsvHeadLimit) {
            const std::size_t at = head.bytes.size();
            head.bytes.resize(at + kHeadPiece);
            const std::size_t got = source.read(std::span<char>(head.bytes).subspan(at));
            head.bytes.resize(at + got);
            if (got == 0) {
                lines.finish(probe);
                probe.finish();
                break;
            }
            lines.feed(std::string_view(head.bytes).substr(at), probe);
        }
    } catch (const textio::ReadFailure&) {
        head.readFailure = std::current_exception();
    }
    // The same three bytes can open an input that is read in another encoding, so they count as a
    // mark only when the reader settled on Utf8.
    const bool utf8Mark =
        std::string_view(head.bytes).starts_with("\xEF\xBB\xBF") && lines.encoding() == Encoding::Utf8;
    head.form = csvFormOf(lines.encoding(), utf8Mark, probe.end(), reading);
    return head;
}

std::size_t HeadThenRest::read(std::span<char> buffer) {
    // One read never joins head and source: with 150 bytes kept and room for 100, the calls give
    // 100, then 50, and only then the source's bytes.
    if (given_ < head_.bytes.size()) {
        const std::size_t size = std::min(buffer.size(), head_.bytes.size() - given_);
        std::copy_n(head_.bytes.begin() + static_cast<std::ptrdiff_t>(given_), size, buffer.begin());
        given_ += size;
        return size;
    }
    // Cleared as it is thrown, so the failure comes once and a later read goes to the source.
    if (head_.readFailure) std::rethrow_exception(std::exchange(head_.readFailure, nullptr));
    return rest_.read(buffer);
}

}  // namespace numvora::cli
