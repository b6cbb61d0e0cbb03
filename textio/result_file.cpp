/*
 * Turns result lines into code page 932 bytes, each line ended by CR LF, and saves them. The
 * strict encoder runs the replacing one and turns any replacement into a failure; the save goes
 * through the strict one, so a list with an unholdable character never reaches the disk.
 */
#include "textio/result_file.h"

#include <cstdio>

#include "textio/describe.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;

// The error code stays empty: these failures have words but no system error behind them.
WriteOutcome failure(std::string reason) { return WriteOutcome{false, std::move(reason), {}}; }

}  // namespace

ReplacedCharacters encodeResultLinesReplacing(std::span<const std::u16string> lines, Cp932Codec& codec,
                                              std::string& out) {
    out.clear();
    std::size_t total = 0;
    for (const auto& line : lines) total += line.size() + 2;
    // A UTF-16 unit takes at most two bytes in code page 932, so lines of 3 and 5 units reserve (5
    // + 7) * 2 = 24 bytes.
    out.reserve(total * 2);
    ReplacedCharacters replaced;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto first = encodeReplacingUnholdable(codec, lines[i], out, &replaced.count);
        if (first && replaced.first.empty()) {
            replaced.line = i + 1;
            replaced.character = first->character;
            replaced.first = "line " + std::to_string(i + 1) + " holds the character " +
                             codePointName(first->character) + ", which code page 932 cannot hold";
        }
        out.append("\r\n");
    }
    return replaced;
}

WriteOutcome encodeResultLines(std::span<const std::u16string> lines, Cp932Codec& codec, std::string& out) {
    const ReplacedCharacters replaced = encodeResultLinesReplacing(lines, codec, out);
    // On failure out still holds the bytes with their replacements, so callers must check ok
    // before using it.
    if (replaced.count > 0) return failure(replaced.first);
    return WriteOutcome{true, {}, {}};
}

WriteOutcome saveResultLines(const fs::path& target, std::span<const std::u16string> lines,
                             Cp932Codec& codec) {
    std::string bytes;
    if (WriteOutcome encoded = encodeResultLines(lines, codec, bytes); !encoded.ok) return encoded;
    return writeFileAtomically(target, bytes);
}

}  // namespace numvora::textio
