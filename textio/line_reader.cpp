#include "textio/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "textio/ascii.h"
#include "textio/cp932_boundary.h"
#include "textio/line_ends.h"
#include "textio/unicode_forms.h"
#include "textio/utf8_boundary.h"

namespace numvora::textio {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

// The fewest UTF-16 code units that an unended line of so many bytes will
// have: code page 932 takes at most two bytes for a code unit and UTF-8 at
// most three; each broken byte becomes one U+FFFD.  Unmarked bytes held in a
// line are ASCII, a byte a unit.
std::size_t minimumLength(LineChunkReader::Encoding encoding, std::size_t bytes) {
    using Encoding = LineChunkReader::Encoding;
    return encoding == Encoding::Utf8 ? bytes / 3 : encoding == Encoding::Unmarked ? bytes : bytes / 2;
}

// Hands each line end's segment of a piece (the bytes since the previous
// line end in the piece) and the line end to endLine, and returns the
// unended rest.  A CR LF pair parted between two pieces is told to
// lineFeedAfterCr when the piece with its LF comes.
template <class Char, class EndLine, class LineFeedAfterCr>
std::basic_string_view<Char> splitPiece(std::basic_string_view<Char> piece, bool& crEnded, EndLine&& endLine,
                                        LineFeedAfterCr&& lineFeedAfterCr) {
    std::size_t i = 0;
    if (continuesCrLf(piece, crEnded)) {
        i = 1;
        lineFeedAfterCr();
    }
    std::size_t start = i;
    for (;;) {
        i = nextLineEnd(piece, i);
        if (i == piece.size()) break;
        const std::size_t size = lineEndSize(piece, i);
        const LineEnd end = size == 2 ? LineEnd::CrLf : piece[i] == Char('\r') ? LineEnd::Cr : LineEnd::Lf;
        if (end == LineEnd::Cr && i + 1 == piece.size()) crEnded = true;
        endLine(piece.substr(start, i - start), end);
        i += size;
        start = i;
    }
    return piece.substr(start);
}

}  // namespace

std::u16string_view LineText::utf16(std::u16string& buffer) const {
    if (!isAscii_) return decoded_;
    buffer.resize(ascii_.size());
    std::copy(ascii_.begin(), ascii_.end(), buffer.begin());
    return buffer;
}

void LineChunkReader::feed(std::string_view bytes, LineSink& sink) {
    if (encoding_ != Encoding::Undecided) {
        take(bytes, false, sink);
        return;
    }
    head_.append(bytes);
    if (!decideEncoding(false)) return;
    const std::string head = std::move(head_);
    head_.clear();
    take(head, false, sink);
}

void LineChunkReader::finish(LineSink& sink) {
    if (encoding_ == Encoding::Undecided) {
        decideEncoding(true);
        const std::string head = std::move(head_);
        head_.clear();
        take(head, true, sink);
    }
    if (encoding_ == Encoding::Unmarked && !unjudged_.empty()) judge({}, true, sink);
    if (!oddByte_.empty()) {  // half a UTF-16 unit at the very end
        carry16_.push_back(u'\uFFFD');
        oddByte_.clear();
    }
    const LinePart part = overLimit_ ? LinePart::OverLimitEnd : LinePart::Whole;
    if (!carry_.empty() || (overLimit_ && carry16_.empty())) emitBytes(carry_, part, sink);
    if (!carry16_.empty()) sink.line(LineText(std::u16string_view(carry16_)), part);
    carry_.clear();
    carry16_.clear();
    crEnded_ = false;
    overLimit_ = false;
}

std::optional<LineChunkReader::Mark> markOf(std::string_view head, bool atEnd, UnmarkedReading unmarked) {
    using Encoding = LineChunkReader::Encoding;
    using Mark = LineChunkReader::Mark;
    if (head.starts_with(kUtf8Mark)) return Mark{Encoding::Utf8, kUtf8Mark.size(), LineSwitch::WhenInvalid};
    if (head.starts_with(kUtf16LEMark)) return Mark{Encoding::Utf16LE, kUtf16LEMark.size()};
    if (head.starts_with(kUtf16BEMark)) return Mark{Encoding::Utf16BE, kUtf16BEMark.size()};
    const bool couldStillBeAMark =
        kUtf8Mark.starts_with(head) || kUtf16LEMark.starts_with(head) || kUtf16BEMark.starts_with(head);
    if (couldStillBeAMark && !atEnd) return std::nullopt;
    switch (unmarked) {
        case UnmarkedReading::Cp932: return Mark{Encoding::Cp932, 0};
        case UnmarkedReading::Utf8: return Mark{Encoding::Utf8, 0};
        case UnmarkedReading::Auto: break;
    }
    return Mark{Encoding::Unmarked, 0, LineSwitch::WhenInvalidOrImplausible};
}

std::optional<InputJudgement> LineChunkReader::judgeUnmarked(std::string_view held, std::size_t searchFrom,
                                                             char before, bool atEnd, std::size_t lineLimit) {
    const std::size_t prefix = judgedPrefixLength(lineLimit);
    const std::size_t end = nextLineEnd(held.substr(0, std::min(held.size(), prefix)), searchFrom);
    if (end < held.size() && end < prefix) return judgeFirstLine(held.substr(0, end), before, false);
    if (held.size() >= prefix) return judgeFirstLine(held.substr(0, prefix), before, true);
    if (atEnd) return judgeFirstLine(held, before, false);
    return std::nullopt;
}

std::size_t LineChunkReader::firstNonAscii(std::string_view bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if ((word & 0x8080808080808080u) != 0) break;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

bool LineChunkReader::decideEncoding(bool atEnd) {
    const std::optional<Mark> mark = markOf(head_, atEnd, unmarked_);
    if (!mark) return false;
    encoding_ = mark->encoding;
    lineSwitch_ = mark->lineSwitch;
    head_.erase(0, mark->size);
    return true;
}

void LineChunkReader::take(std::string_view bytes, bool atEnd, LineSink& sink) {
    if (encoding_ == Encoding::Unmarked) {
        judge(bytes, atEnd, sink);
    } else {
        split(bytes, sink);
    }
}

// Without a mark, the lines up to the first non-ASCII byte go on as ASCII;
// from that byte on the bytes wait until the encoding is judged, then go on
// in it.
void LineChunkReader::judge(std::string_view bytes, bool atEnd, LineSink& sink) {
    std::size_t searchFrom = unjudged_.size();
    if (unjudged_.empty()) {
        const std::size_t first = firstNonAscii(bytes);
        split(bytes.substr(0, first), sink);
        if (first > 0) lastAscii_ = bytes[first - 1];
        bytes.remove_prefix(first);
        if (bytes.empty()) return;
        searchFrom = 0;
    }
    unjudged_.append(bytes);
    const char before = isLineEnd(lastAscii_) ? '\0' : lastAscii_;
    const std::optional<InputJudgement> judged =
        judgeUnmarked(unjudged_, searchFrom, before, atEnd, lineLimit_);
    if (!judged) return;
    encoding_ = judged->encoding == LineEncoding::Utf8 ? Encoding::Utf8 : Encoding::Cp932;
    leaning_ = judged->leaning;
    const std::string held = std::move(unjudged_);
    unjudged_.clear();
    split(held, sink);
}

void LineChunkReader::split(std::string_view bytes, LineSink& sink) {
    if (encoding_ != Encoding::Utf16LE && encoding_ != Encoding::Utf16BE) {
        // CR and LF bytes are never part of a longer character in either
        // encoding, so the bytes themselves can be split.
        const auto lineFeedAfterCr = [&] {
            if (reportLineEnds_) sink.lineEnded(LineEnd::LfAfterCr);
        };
        if (continuesCrLf(bytes, crEnded_)) {
            bytes.remove_prefix(1);
            lineFeedAfterCr();
        }
        bool offers = roundTrip_ != nullptr && (encoding_ == Encoding::Cp932 || encoding_ == Encoding::Utf8);
        for (;;) {
            if (offers && carry_.empty() && !overLimit_) {
                // A CR at the end of the piece may be half of a CR LF pair:
                // its line is not offered.
                std::size_t whole = afterLastLineEnd(bytes);
                if (whole == bytes.size() && endsInCr(bytes))
                    whole = afterLastLineEnd(bytes.substr(0, whole - 1));
                if (whole > 0) {
                    const LineSink::WholeLinesRead read = sink.readWholeLines(bytes.substr(0, whole));
                    linesEnded_ += read.lines;
                    bytes.remove_prefix(read.bytes);
                    offers = read.takesOffers;
                }
            }
            // One line, and then another offer; or all of them.
            std::size_t asLines = bytes.size();
            if (offers) {
                asLines = nextLineEnd(bytes, 0);
                if (asLines < bytes.size()) asLines += lineEndSize(bytes, asLines);
            }
            carry_.append(splitPiece(
                bytes.substr(0, asLines), crEnded_,
                [&](std::string_view segment, LineEnd end) { endLine(segment, end, sink); },
                lineFeedAfterCr));
            bytes.remove_prefix(asLines);
            if (bytes.empty()) break;
            // A CR that ended those lines inside the piece is a line end of
            // its own: no LF follows it, since an LF after a CR is handed
            // on with it.
            crEnded_ = false;
        }
    } else {
        const bool bigEndian = encoding_ == Encoding::Utf16BE;
        units_.clear();
        if (!oddByte_.empty() && !bytes.empty()) {
            const std::string unit = oddByte_ + bytes.front();
            appendUtf16BytesAsUtf16(unit, bigEndian, units_);
            oddByte_.clear();
            bytes.remove_prefix(1);
        }
        if (bytes.size() % 2 != 0) {
            oddByte_.assign(1, bytes.back());
            bytes.remove_suffix(1);
        }
        appendUtf16BytesAsUtf16(bytes, bigEndian, units_);
        const std::u16string_view rest = splitPiece(
            std::u16string_view(units_), crEnded_,
            [&](std::u16string_view segment, LineEnd end) { endLine(segment, end, sink); },
            [&] {
                if (reportLineEnds_) sink.lineEnded(LineEnd::LfAfterCr);
            });
        carry16_.append(rest);
    }
    const std::size_t pending = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE
                                    ? carry16_.size()
                                    : minimumLength(encoding_, carry_.size());
    if (overLimit_ || pending > lineLimit_) handOverLimitPiece(sink);
}

void LineChunkReader::endLine(std::string_view segment, LineEnd end, LineSink& sink) {
    const LinePart part = overLimit_ ? LinePart::OverLimitEnd : LinePart::Whole;
    overLimit_ = false;
    if (carry_.empty()) {
        emitBytes(segment, part, sink);
    } else {
        carry_.append(segment);
        emitBytes(carry_, part, sink);
        carry_.clear();
    }
    ++linesEnded_;
    if (reportLineEnds_) sink.lineEnded(end);
}

void LineChunkReader::endLine(std::u16string_view segment, LineEnd end, LineSink& sink) {
    const LinePart part = overLimit_ ? LinePart::OverLimitEnd : LinePart::Whole;
    overLimit_ = false;
    if (carry16_.empty()) {
        sink.line(LineText(segment), part);
    } else {
        carry16_.append(segment);
        sink.line(LineText(std::u16string_view(carry16_)), part);
        carry16_.clear();
    }
    ++linesEnded_;
    if (reportLineEnds_) sink.lineEnded(end);
}

// Hands on the unended line held so far, up to its last whole character, as
// a piece of a line over the limit.
void LineChunkReader::handOverLimitPiece(LineSink& sink) {
    if (encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE) {
        std::size_t length = carry16_.size();
        if (length > 0 && isHighSurrogate(carry16_[length - 1])) --length;  // keep a pair together
        if (length == 0) return;
        overLimit_ = true;
        sink.line(LineText(std::u16string_view(carry16_).substr(0, length)), LinePart::OverLimit);
        carry16_.erase(0, length);
        return;
    }
    const std::size_t length = encoding_ == Encoding::Utf8    ? wholeUtf8Length(carry_)
                               : encoding_ == Encoding::Cp932 ? wholeCp932Length(carry_)
                                                              : carry_.size();  // ASCII
    if (length == 0) return;
    overLimit_ = true;
    emitBytes(std::string_view(carry_).substr(0, length), LinePart::OverLimit, sink);
    carry_.erase(0, length);
}

void LineChunkReader::emitBytes(std::string_view bytes, LinePart part, LineSink& sink) {
    // Plain ASCII is the same text in both encodings: handed on as it is.
    const std::size_t firstOther = firstNonAscii(bytes);
    if (firstOther == bytes.size()) {
        sink.line(LineText(bytes), part);
        return;
    }
    const LineEncoding encoding = encoding_ == Encoding::Utf8 ? LineEncoding::Utf8 : LineEncoding::Cp932;
    // Only a line that no reading could have handed on in pieces is read as
    // the rule says: one longer than the limit is read in the input's
    // encoding even when it comes whole (its end in the same piece), as its
    // pieces would be, so that its text never depends on where the pieces
    // end.
    const bool ruled = part == LinePart::Whole && holdsWhole(encoding_, bytes.size(), lineLimit_);
    if (part == LinePart::Whole && keepsWholeLine(bytes, firstOther)) {
        sink.line(LineText::keptBytes(bytes), part);
        return;
    }
    decoded_.clear();
    if (ruled) {
        const LineEncoding read = decodeLine(bytes, {encoding, leaning_}, lineSwitch_, codec_, decoded_);
        if (read != encoding) otherReadings_.add({1, 1, read}, linesEnded_);
    } else if (encoding == LineEncoding::Utf8) {
        appendUtf8AsUtf16(bytes, decoded_);
    } else {
        codec_.decode(bytes, decoded_);
    }
    sink.line(LineText(std::u16string_view(decoded_)), part);
}

bool LineChunkReader::keepsWholeLine(std::string_view bytes, std::size_t firstOther) const {
    if (roundTrip_ == nullptr) return false;
    const LineEncoding encoding = encoding_ == Encoding::Utf8 ? LineEncoding::Utf8 : LineEncoding::Cp932;
    const bool ruled = holdsWhole(encoding_, bytes.size(), lineLimit_);
    return (!ruled || readingToldByBytes(bytes, {encoding, leaning_}, lineSwitch_) == encoding) &&
           (encoding == LineEncoding::Utf8 ? isWellFormedUtf8(bytes, false)
                                           : roundTrip_->keeps(bytes.substr(firstOther)));
}

bool holdsWhole(LineChunkReader::Encoding encoding, std::size_t unendedBytes, std::size_t lineLimit) {
    return minimumLength(encoding, unendedBytes) <= lineLimit;
}

void readLines(ByteSource& source, LineChunkReader& reader, LineSink& sink,
               const std::function<void()>& afterPiece, std::size_t pieceSize) {
    std::string piece(pieceSize, '\0');
    for (;;) {
        const std::size_t got = source.read(piece);
        if (got == 0) break;
        reader.feed(std::string_view(piece.data(), got), sink);
        if (afterPiece) afterPiece();
    }
    reader.finish(sink);
}

}  // namespace numvora::textio
