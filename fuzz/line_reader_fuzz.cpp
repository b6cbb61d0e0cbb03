// Fuzz target: the line reader on arbitrary bytes.
//
// Input layout: byte 0 seeds the sizes of the pieces fed to the reader and
// the line limit of the second reading, the rest are the file's bytes.
//
// Properties: no crash; no line holds a CR or LF; decoding never yields more
// code units than there were bytes; a line handed on as ASCII bytes holds
// only ASCII; without a byte-order mark the lines and the line ends between
// and after them are, in order, the UTF-8 decoding of the bytes when they
// are well-formed UTF-8 (or but for a character cut off at the end, which
// the reader fed all at once cannot yet tell from one to come) and the code
// page 932 decoding otherwise; and
// reading the bytes piece by piece, cut anywhere, with a small line limit,
// gives the same lines (without a mark: lines of one of the two decodings,
// the UTF-8 one for well-formed UTF-8, since the encoding is judged from the
// bytes in hand), a line coming in pieces only when it is longer than the
// limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

namespace {

using namespace numvora::textio;

using numvora::fuzz::require;

bool isLineEndChar(char16_t c) { return c == u'\r' || c == u'\n'; }

// The length of the line end at pos: 2 for CR LF, 1 for CR or LF, 0 for none.
std::size_t lineEndAt(std::u16string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (text[pos] == u'\r') return (pos + 1 < text.size() && text[pos + 1] == u'\n') ? 2 : 1;
    return text[pos] == u'\n' ? 1 : 0;
}

bool startsWithMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
           bytes.starts_with("\xFE\xFF");
}

// Well-formed UTF-8 is exactly what comes back unchanged through UTF-16:
// every ill-formed byte becomes U+FFFD.
bool comesBackThroughUtf16(std::string_view bytes) {
    std::u16string text;
    appendUtf8AsUtf16(bytes, text);
    std::string again;
    appendUtf16AsUtf8(text, again);
    return again == bytes;
}

// Whether lines, with one line end between each two and at most one after
// the last, are the whole of text.
bool linesAreTextOf(const std::vector<std::u16string>& lines, std::u16string_view text) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        if (text.substr(pos, line.size()) != line) return false;
        pos += line.size();
        const std::size_t end = lineEndAt(text, pos);
        if (end == 0 && i + 1 != lines.size()) return false;
        pos += end;
    }
    return pos == text.size();
}

// The lines handed on, a line over the limit put together from its pieces.
class Collector final : public LineSink {
public:
    void line(const LineText& text, LinePart part) override {
        if (text.isAscii()) {
            for (const char c : text.ascii()) require(static_cast<unsigned char>(c) < 0x80, "ASCII is ASCII");
        }
        std::u16string widened;
        current_.append(text.utf16(widened));
        if (part == LinePart::OverLimit) {
            overLimit_ = true;
            return;
        }
        if (part == LinePart::OverLimitEnd) require(overLimit_, "an over-limit end follows its pieces");
        if (part == LinePart::Whole) require(!overLimit_, "a whole line never interrupts one in pieces");
        lines.push_back(std::move(current_));
        wasOverLimit.push_back(part == LinePart::OverLimitEnd);
        current_.clear();
        overLimit_ = false;
    }
    std::vector<std::u16string> lines;
    std::vector<bool> wasOverLimit;

private:
    std::u16string current_;
    bool overLimit_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // All at once, without a limit.
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    Collector whole;
    {
        LineChunkReader reader(*codec);
        reader.feed(bytes, whole);
        reader.finish(whole);
    }
    std::size_t units = 0;
    for (const auto& line : whole.lines) {
        for (const char16_t c : line) require(!isLineEndChar(c), "no line holds a CR or LF");
        units += line.size();
    }
    require(units <= bytes.size(), "no more code units than bytes");

    const bool marked = startsWithMark(bytes);
    std::u16string cp932Text, utf8Text;
    bool wellFormedUtf8 = false;
    if (!marked) {
        makeCp932Codec()->decode(bytes, cp932Text);
        appendUtf8AsUtf16(bytes, utf8Text);
        wellFormedUtf8 = comesBackThroughUtf16(bytes);
        // The bytes were fed before their end was known: a character cut
        // off at the very end may still have counted as UTF-8 to come.
        bool cutOffUtf8 = false;
        for (std::size_t cut = 1; cut <= 3 && cut < bytes.size() && !wellFormedUtf8; ++cut) {
            const auto lead = static_cast<unsigned char>(bytes[bytes.size() - cut]);
            if (lead >= 0xC2 && comesBackThroughUtf16(bytes.substr(0, bytes.size() - cut))) cutOffUtf8 = true;
        }
        require(linesAreTextOf(whole.lines, wellFormedUtf8 ? utf8Text : cp932Text) ||
                    (cutOffUtf8 && linesAreTextOf(whole.lines, utf8Text)),
                "lines and line ends are the decoded text, in the encoding judged");
    }

    // Piece by piece, with sizes from 1 to 64 drawn from the seed byte, and
    // a line limit from 0 to 15.
    const std::unique_ptr<Cp932Codec> pieceCodec = makeCp932Codec();
    const std::size_t limit = data[0] & 15U;
    LineChunkReader reader(*pieceCodec, limit);
    Collector pieced;
    std::uint32_t state = data[0] * 2654435761U + 1U;
    for (std::size_t at = 0; at < bytes.size();) {
        state = state * 1664525U + 1013904223U;
        const std::size_t piece = std::min<std::size_t>(1 + (state >> 26), bytes.size() - at);
        reader.feed(bytes.substr(at, piece), pieced);
        at += piece;
    }
    reader.finish(pieced);
    if (marked || wellFormedUtf8) {
        require(pieced.lines == whole.lines, "piecewise reading finds the same lines");
    } else {
        require(linesAreTextOf(pieced.lines, utf8Text) || linesAreTextOf(pieced.lines, cp932Text),
                "piecewise reading finds the lines of one decoding");
    }
    for (std::size_t i = 0; i < pieced.lines.size(); ++i) {
        require(!pieced.wasOverLimit[i] || pieced.lines[i].size() > limit,
                "only a line over the limit in pieces");
    }
    return 0;
}
