#include "textio/block_cutter.h"

#include <bit>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "textio/csv_reader.h"
#include "textio/line_ends.h"

namespace numvora::textio {
namespace {

// The first of bytes[i, end) that is a quote or a line end, or end.
std::size_t nextQuoteOrLineEnd(const char* bytes, std::size_t i, std::size_t end) {
#ifdef __SSE2__
    // Sixteen bytes at a time where SSE2 is, else eight: the thread that
    // reads scans every byte outside quotes.
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    for (; i + 16 <= end; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i found =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, quotes),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, crs), _mm_cmpeq_epi8(chunk, lfs)));
        if (const int mask = _mm_movemask_epi8(found); mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= end; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (const std::uint64_t found = bytesEqualTo(word, '"') | lineEndBytes(word); found != 0)
                return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
        }
    }
    while (i < end && bytes[i] != '"' && !isLineEnd(bytes[i])) ++i;
    return i;
}

#ifdef __SSE2__
// What scanRecords does, sixty-four bytes at a time, from i to where it
// stops (the last sixty-four or fewer are left to it): outside quotes after
// an even number of them, so the bytes inside are told from the parity of
// the quotes before each, and the record ends are the line ends outside.
// That holds while every quote that opens by parity stands where a quote
// opens a field, after the delimiter or a line end or first, or after the
// quote it doubles; at a quote inside an unquoted field, which is text, it
// stops before those bytes.  quoted and quoteInQuoted are scanRecords'
// state, before and after.
std::size_t scanRecordsByQuoteParity(const char* b, std::size_t i, std::size_t end, char delimiter,
                                     bool& quoted, bool& quoteInQuoted,
                                     std::optional<std::size_t>& recordsEnd) {
    if (delimiter == '"' || isLineEnd(delimiter)) return i;
    const std::size_t from = i;
    std::uint64_t inside = quoted && !quoteInQuoted ? ~std::uint64_t{0} : 0;  // after the byte before b[i]
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    const __m128i delimiters = _mm_set1_epi8(delimiter);
    for (; i + 64 <= end; i += 64) {
        std::uint64_t quote = 0;
        std::uint64_t lineEnd = 0;
        std::uint64_t delimiterAt = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16 * part));
            const auto bits = [&](__m128i of) {
                return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, of)))}
                       << (16 * part);
            };
            quote |= bits(quotes);
            lineEnd |= bits(crs) | bits(lfs);
            delimiterAt |= bits(delimiters);
        }
        // Each byte's parity of the quotes up to it, itself included.
        std::uint64_t parity = quote;
        for (unsigned shift = 1; shift < 64; shift *= 2) parity ^= parity << shift;
        const std::uint64_t insideAfter = inside ^ parity;
        const std::uint64_t firstMayOpen =
            i == 0 || b[i - 1] == delimiter || b[i - 1] == '"' || isLineEnd(b[i - 1]) ? 1 : 0;
        const std::uint64_t mayOpen = ((delimiterAt | lineEnd | quote) << 1) | firstMayOpen;
        if ((quote & insideAfter & ~mayOpen) != 0) break;
        if (const std::uint64_t ends = lineEnd & ~insideAfter; ends != 0)
            recordsEnd = i + static_cast<std::size_t>(std::bit_width(ends));
        inside = insideAfter >> 63 != 0 ? ~std::uint64_t{0} : 0;
    }
    if (i > from) {
        // A quote last that closes by parity may yet be doubled by the next.
        quoteInQuoted = inside == 0 && b[i - 1] == '"';
        quoted = inside != 0 || quoteInQuoted;
    }
    return i;
}
#endif

}  // namespace

BlockCutter BlockCutter::ofLines(UnmarkedReading unmarked, std::size_t lineLimit, std::size_t pieceSize) {
    return {unmarked, std::nullopt, lineLimit, pieceSize};
}

BlockCutter BlockCutter::ofCsvRecords(UnmarkedReading unmarked, char delimiter, std::size_t lineLimit,
                                      std::size_t pieceSize) {
    return {unmarked, delimiter, lineLimit, pieceSize};
}

std::span<char> BlockCutter::prepare() {
    held_ = bytes_.size();
    bytes_.resize(held_ + pieceSize_);
    return {bytes_.data() + held_, pieceSize_};
}

BlockCutter::Step BlockCutter::commit(std::size_t got) {
    bytes_.resize(held_ + got);
    if (encoding_ == Encoding::Undecided) {
        const auto mark = markOf(bytes_, false, unmarked_);
        if (!mark) return Step::Nothing;
        if (mark->encoding == Encoding::Utf16LE || mark->encoding == Encoding::Utf16BE)
            return Step::OneReader;
        encoding_ = mark->encoding;
        lineSwitch_ = mark->lineSwitch;
        bytes_.erase(0, mark->size);
        held_ = 0;
    }
    if (continuesCrLf(std::string_view(bytes_).substr(held_), crEnded_)) bytes_.erase(held_, 1);
    // While the bytes wait to be judged, no line ends after the first
    // non-ASCII byte: the blocks cut below end before it.
    if (encoding_ == Encoding::Unmarked) judge(false);
    std::size_t end = 0;
    if (csvDelimiter_) {
        end = wholeRecordsEnd();
        // A record held longer than this goes on with one reader, which
        // hands it on in parts: no block holds more than a piece and this.
        if (bytes_.size() - end > 4 * lineLimit_) return Step::OneReader;
        if (end == 0) return Step::Nothing;
    } else {
        end = wholeLinesEnd();
        if (!holdsWhole(encoding_, bytes_.size() - end, lineLimit_)) return Step::OneReader;
        if (end <= held_) return Step::Nothing;
    }
    crEnded_ = end == bytes_.size() && endsInCr(bytes_);
    block_.assign(bytes_, end);
    block_.swap(bytes_);
    block_.resize(end);
    if (csvDelimiter_) scanned_ -= end;
    if (unjudgedFrom_) *unjudgedFrom_ -= end;
    return Step::Block;
}

BlockCutter::Step BlockCutter::finish() {
    bytes_.resize(held_);
    if (encoding_ == Encoding::Undecided) return Step::OneReader;
    if (encoding_ == Encoding::Unmarked) judge(true);
    if (bytes_.empty()) return Step::Nothing;
    block_.swap(bytes_);
    bytes_.clear();
    return Step::Block;
}

LineChunkReader BlockCutter::reader(Cp932Codec& codec) const {
    return encoding_ == Encoding::Undecided ? LineChunkReader(codec, lineLimit_, unmarked_)
                                            : LineChunkReader(codec, lineLimit_, reading());
}

// Judges an unmarked input once its first non-ASCII line is in hand, as
// one reader judges it.
void BlockCutter::judge(bool atEnd) {
    std::size_t searchFrom = held_;
    if (!unjudgedFrom_) {
        const std::size_t first =
            held_ + LineChunkReader::firstNonAscii(std::string_view(bytes_).substr(held_));
        if (first == bytes_.size()) return;
        unjudgedFrom_ = first;
        searchFrom = first;
    }
    const std::size_t from = *unjudgedFrom_;
    // A block ends with a line end: the byte before the first of its own
    // is in the line only when it is in hand.
    const char before = from > 0 && !isLineEnd(bytes_[from - 1]) ? bytes_[from - 1] : '\0';
    const auto judged = LineChunkReader::judgeUnmarked(std::string_view(bytes_).substr(from),
                                                       searchFrom - from, before, atEnd, lineLimit_);
    if (!judged) return;
    encoding_ = judged->encoding == LineEncoding::Utf8 ? Encoding::Utf8 : Encoding::Cp932;
    leaning_ = judged->leaning;
    unjudgedFrom_.reset();
}

// The position past the last line end in hand, or 0.
std::size_t BlockCutter::wholeLinesEnd() const { return afterLastLineEnd(bytes_); }

// The position past the last record end in hand, or 0.
std::size_t BlockCutter::wholeRecordsEnd() {
    scanRecords(unjudgedFrom_ ? *unjudgedFrom_ : bytes_.size());
    return std::exchange(recordsEnd_, std::nullopt).value_or(0);
}

// Reads bytes_ up to end for quotes and record ends, from where it stopped;
// bytes_ begins at the start of a record.
void BlockCutter::scanRecords(std::size_t end) {
    const char* b = bytes_.data();
    std::size_t i = scanned_;
#ifdef __SSE2__
    i = scanRecordsByQuoteParity(b, i, end, *csvDelimiter_, quoted_, quoteInQuoted_, recordsEnd_);
#endif
    while (i < end) {
        if (quoted_) {
            if (quoteInQuoted_) {
                quoteInQuoted_ = false;
                if (b[i] == '"') {  // a doubled quote
                    ++i;
                } else {  // the closing quote: what follows is outside
                    quoted_ = false;
                }
                continue;
            }
            const void* quote = std::memchr(b + i, '"', end - i);
            if (quote == nullptr) {
                i = end;
                break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(quote) - b) + 1;
            quoteInQuoted_ = true;
            continue;
        }
        const std::size_t j = nextQuoteOrLineEnd(b, i, end);
        if (j == end) {
            i = end;
            break;
        }
        if (b[j] == '"') {
            // A line end here, outside quotes, ended a record.
            const bool recordStart = j == 0 || isLineEnd(b[j - 1]);
            const auto unit = [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); };
            quoted_ = quoteOpensField(recordStart ? std::nullopt : std::optional(unit(b[j - 1])),
                                      unit(*csvDelimiter_));
            i = j + 1;
            continue;
        }
        i = j + lineEndSize(std::string_view(b, end), j);
        recordsEnd_ = i;
    }
    scanned_ = i;
}

}  // namespace numvora::textio
