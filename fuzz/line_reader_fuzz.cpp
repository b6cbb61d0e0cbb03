// Fuzz target: the line reader on arbitrary bytes.
//
// Input layout: byte 0 seeds the sizes of the pieces fed to the reader and
// the line limit of the second reading, the rest are the file's bytes.
//
// Properties: no crash; no line holds a CR or LF; decoding never yields more
// code units than there were bytes; a line handed on as ASCII bytes holds
// only ASCII; without a byte-order mark each line is the UTF-8 or the code
// page 932 decoding of its own bytes (the bytes between line ends, which
// are the same in both); and reading the bytes piece by piece, cut
// anywhere, with a small line limit, gives the same lines as one read of
// all of them with that limit, a line coming in pieces only when it is
// longer than the limit.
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

bool startsWithMark(std::string_view bytes) {
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
           bytes.starts_with("\xFE\xFF");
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

    if (!startsWithMark(bytes)) {
        std::size_t start = 0;
        for (const std::u16string& line : whole.lines) {
            std::size_t end = start;
            while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
            const std::string_view own = bytes.substr(start, end - start);
            std::u16string asCp932, asUtf8;
            codec->decode(own, asCp932);
            appendUtf8AsUtf16(own, asUtf8);
            require(line == asCp932 || line == asUtf8, "each line is its own bytes in one of the encodings");
            start = end + (bytes.substr(end).starts_with("\r\n") ? 2 : 1);
        }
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
    Collector wholeWithLimit;
    {
        LineChunkReader once(*codec, limit);
        once.feed(bytes, wholeWithLimit);
        once.finish(wholeWithLimit);
    }
    require(pieced.lines == wholeWithLimit.lines, "piecewise reading finds the same lines");
    for (std::size_t i = 0; i < pieced.lines.size(); ++i) {
        require(!pieced.wasOverLimit[i] || pieced.lines[i].size() > limit,
                "only a line over the limit in pieces");
    }
    return 0;
}
