// Fuzz target: the line reader on arbitrary bytes.
//
// Input layout: byte 0 seeds the sizes of the pieces fed to the piecewise
// reader, the rest are the file's bytes.
//
// Properties: no crash; the lines and the line ends between and after them
// account for every decoded character, in order; no line holds a CR or LF;
// decoding never yields more code units than there were bytes; without a
// byte-order mark the text is the code page 932 decoding of the bytes; and
// reading the bytes piece by piece, cut anywhere, gives the same lines as
// reading them whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textio/line_reader.h"
#include "textio/text_codec.h"

namespace {

using namespace numvora::textio;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "line_reader_fuzz: property broken: %s\n", what);
    std::abort();
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();

    const Lines whole = decodeLines(bytes, *codec);
    const std::u16string_view text = whole.text();
    require(text.size() <= bytes.size(), "no more code units than bytes");

    std::size_t pos = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const std::u16string_view line = whole[i];
        require(line.data() == text.data() + pos, "each line starts where the previous line end stops");
        for (const char16_t c : line) require(!isLineEndChar(c), "no line holds a CR or LF");
        pos += line.size();
        const std::size_t end = lineEndAt(text, pos);
        require(end > 0 || i + 1 == whole.size(), "lines are separated by exactly one line end");
        pos += end;
    }
    require(pos == text.size(), "lines and line ends account for the whole text");
    require(whole.empty() == text.empty(), "only an empty text has no lines");

    if (!startsWithMark(bytes)) {
        std::u16string decoded;
        makeCp932Codec()->decode(bytes, decoded);
        require(decoded == text, "without a mark the text is the code page 932 decoding");
    }

    // Piece by piece, with sizes from 1 to 64 drawn from the seed byte.
    const std::unique_ptr<Cp932Codec> pieceCodec = makeCp932Codec();
    LineChunkReader reader(*pieceCodec);
    std::vector<std::u16string> pieced;
    auto collect = [&](const Lines& lines) {
        for (std::size_t i = 0; i < lines.size(); ++i) pieced.emplace_back(lines[i]);
    };
    std::uint32_t state = data[0] * 2654435761U + 1U;
    for (std::size_t at = 0; at < bytes.size();) {
        state = state * 1664525U + 1013904223U;
        const std::size_t piece = std::min<std::size_t>(1 + (state >> 26), bytes.size() - at);
        collect(reader.feed(bytes.substr(at, piece)));
        at += piece;
    }
    collect(reader.finish());
    require(pieced.size() == whole.size(), "piecewise reading finds as many lines");
    for (std::size_t i = 0; i < pieced.size(); ++i) {
        require(pieced[i] == whole[i], "piecewise reading finds the same lines");
    }
    return 0;
}
