#include "textio/line_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// CR, CR LF and a lone LF each end a line; a line end at the very end of the
// text starts no further line.
void splitInto(std::u16string_view text, Spans& spans) {
    spans.clear();
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();
    const char16_t* lineStart = begin;
    for (const char16_t* p = begin; p != end; ++p) {
        // Both line-end characters are below 0x0E: one test passes over
        // almost every other character.
        if (*p > u'\r' || (*p != u'\r' && *p != u'\n')) continue;
        spans.emplace_back(static_cast<std::size_t>(lineStart - begin),
                           static_cast<std::size_t>(p - lineStart));
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n') ++p;
        lineStart = p + 1;
    }
    if (lineStart != end) {
        spans.emplace_back(static_cast<std::size_t>(lineStart - begin),
                           static_cast<std::size_t>(end - lineStart));
    }
}

std::string errnoReason(int error, const char* fallback) {
    return error != 0 ? std::generic_category().message(error) : std::string(fallback);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

}  // namespace

Lines splitLines(std::u16string text) {
    Lines lines;
    lines.text_ = std::move(text);
    splitInto(lines.text_, lines.spans_);
    return lines;
}

Lines decodeLines(std::string_view bytes, Cp932Codec& codec) {
    std::u16string text;
    text.reserve(bytes.size());
    if (bytes.starts_with(kUtf8Mark)) {
        appendUtf8AsUtf16(bytes.substr(kUtf8Mark.size()), text);
    } else if (bytes.starts_with(kUtf16LEMark)) {
        appendUtf16BytesAsUtf16(bytes.substr(kUtf16LEMark.size()), false, text);
    } else if (bytes.starts_with(kUtf16BEMark)) {
        appendUtf16BytesAsUtf16(bytes.substr(kUtf16BEMark.size()), true, text);
    } else {
        codec.decode(bytes, text);
    }
    return splitLines(std::move(text));
}

std::ifstream openForReading(const std::filesystem::path& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw ReadFailure(std::make_error_code(std::errc::is_a_directory).message());
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ReadFailure(errnoReason(errno, "cannot be opened"));
    return in;
}

std::string lastReadFailureReason() { return errnoReason(errno, "read error"); }

Lines readLines(const std::filesystem::path& path, Cp932Codec& codec) {
    std::ifstream in = openForReading(path);
    std::string bytes;
    std::string chunk(1 << 16, '\0');
    errno = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw ReadFailure(lastReadFailureReason());
    return decodeLines(bytes, codec);
}

namespace {

// Hands on the lines of a piece and keeps its unended last line in carry.
// CR, CR LF and a lone LF each end a line; the CR LF pair may be split
// between two pieces.
template <class Char, class Emit>
void splitPiece(std::basic_string_view<Char> piece, std::basic_string<Char>& carry, bool& skipLineFeed,
                Emit&& emit) {
    using Unit = std::make_unsigned_t<Char>;
    const std::size_t size = piece.size();
    std::size_t i = 0;
    if (skipLineFeed && size > 0) {
        skipLineFeed = false;
        if (piece[0] == Char('\n')) i = 1;
    }
    std::size_t start = i;
    for (; i < size; ++i) {
        if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
            // Eight bytes at a time up to the first byte below 0x0E, which
            // both line-end bytes are (the test is exact for the lowest one).
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, piece.data() + i, 8);
                const std::uint64_t low = (word - 0x0E0E0E0E0E0E0E0Eu) & ~word & 0x8080808080808080u;
                if (low != 0) {
                    i += static_cast<std::size_t>(std::countr_zero(low)) / 8;
                    break;
                }
                i += 8;
            }
            if (i == size) break;
        }
        const auto c = static_cast<Unit>(piece[i]);
        if (c > Unit('\r') || (c != Unit('\r') && c != Unit('\n'))) continue;
        const auto segment = piece.substr(start, i - start);
        if (carry.empty()) {
            emit(segment);
        } else {
            carry.append(segment);
            emit(std::basic_string_view<Char>(carry));
            carry.clear();
        }
        if (c == Unit('\r')) {
            if (i + 1 == size) {
                skipLineFeed = true;
            } else if (piece[i + 1] == Char('\n')) {
                ++i;
            }
        }
        start = i + 1;
    }
    carry.append(piece.substr(start));
}

// Gathers the lines of a piece for the Lines-returning calls.
class LinesCollector final : public LineSink {
public:
    LinesCollector(std::u16string& text, Spans& spans) : text_(text), spans_(spans) {
        text_.clear();
        spans_.clear();
    }
    void line(std::u16string_view text, std::optional<std::string_view>) override {
        spans_.emplace_back(text_.size(), text.size());
        text_.append(text);
    }

private:
    std::u16string& text_;
    Spans& spans_;
};

}  // namespace

const Lines& LineChunkReader::feed(std::string_view bytes) {
    LinesCollector collector(lines_.text_, lines_.spans_);
    feed(bytes, collector);
    return lines_;
}

const Lines& LineChunkReader::finish() {
    LinesCollector collector(lines_.text_, lines_.spans_);
    finish(collector);
    return lines_;
}

void LineChunkReader::feed(std::string_view bytes, LineSink& sink) {
    if (encoding_ != Encoding::Undecided) {
        split(bytes, sink);
        return;
    }
    head_.append(bytes);
    if (!decideEncoding(false)) return;
    const std::string head = std::move(head_);
    head_.clear();
    split(head, sink);
}

void LineChunkReader::finish(LineSink& sink) {
    if (encoding_ == Encoding::Undecided) {
        decideEncoding(true);
        const std::string head = std::move(head_);
        head_.clear();
        split(head, sink);
    }
    if (!oddByte_.empty()) {  // half a UTF-16 unit at the very end
        carry16_.push_back(u'\uFFFD');
        oddByte_.clear();
    }
    if (!carry_.empty()) emitBytes(carry_, sink);
    if (!carry16_.empty()) sink.line(carry16_, std::nullopt);
    carry_.clear();
    carry16_.clear();
    skipLineFeed_ = false;
}

bool LineChunkReader::decideEncoding(bool atEnd) {
    const std::string_view head = head_;
    std::size_t markSize = 0;
    if (head.starts_with(kUtf8Mark)) {
        encoding_ = Encoding::Utf8;
        markSize = kUtf8Mark.size();
    } else if (head.starts_with(kUtf16LEMark)) {
        encoding_ = Encoding::Utf16LE;
        markSize = kUtf16LEMark.size();
    } else if (head.starts_with(kUtf16BEMark)) {
        encoding_ = Encoding::Utf16BE;
        markSize = kUtf16BEMark.size();
    } else {
        const bool couldStillBeAMark =
            kUtf8Mark.starts_with(head) || kUtf16LEMark.starts_with(head) || kUtf16BEMark.starts_with(head);
        if (couldStillBeAMark && !atEnd) return false;
        encoding_ = Encoding::Cp932;
    }
    head_.erase(0, markSize);
    return true;
}

void LineChunkReader::split(std::string_view bytes, LineSink& sink) {
    if (encoding_ == Encoding::Cp932 || encoding_ == Encoding::Utf8) {
        // CR and LF bytes are never part of a longer character in either
        // encoding, so the bytes themselves can be split.
        splitPiece(bytes, carry_, skipLineFeed_, [&](std::string_view line) { emitBytes(line, sink); });
        return;
    }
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
    splitPiece(std::u16string_view(units_), carry16_, skipLineFeed_,
               [&](std::u16string_view line) { sink.line(line, std::nullopt); });
}

void LineChunkReader::emitBytes(std::string_view bytes, LineSink& sink) {
    // Plain ASCII is the same text in both encodings: widened, not decoded.
    // The buffer only ever grows, so that a line costs no allocation.
    if (lineText_.size() < bytes.size()) lineText_.resize(bytes.size());
    char16_t* const text = lineText_.data();
    unsigned char seen = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        seen |= b;
        text[i] = b;
    }
    if (seen < 0x80) {
        sink.line(std::u16string_view(text, bytes.size()), bytes);
        return;
    }
    decoded_.clear();
    if (encoding_ == Encoding::Utf8) {
        appendUtf8AsUtf16(bytes, decoded_);
    } else {
        codec_.decode(bytes, decoded_);
    }
    sink.line(decoded_, std::nullopt);
}

std::size_t LineChunkReader::pendingLineMinimumLength() const {
    // Code page 932 takes at most two bytes for a code unit and UTF-8 at
    // most three; each broken byte becomes one U+FFFD.
    switch (encoding_) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: return carry16_.size();
        case Encoding::Utf8: return carry_.size() / 3;
        case Encoding::Cp932:
        case Encoding::Undecided: break;
    }
    return carry_.size() / 2;
}

}  // namespace numvora::textio
