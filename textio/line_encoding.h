// In which encoding each line of an input of code page 932 or UTF-8 is read:
// the one place that decides it, for the command and the drop alike.
//
// Validity first: a line that only one of the two encodings reads is read in
// that one, whatever the input's encoding.  Most lines are valid in one
// only: code page 932 kana and level-1 kanji begin with bytes 81 to 9F,
// which begin no UTF-8 character, and UTF-8 Japanese (E3 ...) is rarely
// valid code page 932.  The one common line valid in both is code page 932
// half-width katakana in pairs (ﾕｷ is D5 B7, UTF-8 for Armenian շ) and its
// twin, UTF-8 accented Latin, Greek or Cyrillic whose bytes all lie in A1
// to DF (Müller, Соколов).  Such a line is read as the text it plausibly is:
// UTF-8 when its UTF-8 reading is European names (accented letters within
// words of ASCII letters, or capitalized Greek or Cyrillic words), code page
// 932 otherwise; where the first non-ASCII line of the input was Japanese
// text, Greek or Cyrillic readings are not believed, and where it was
// European text, neither is half-width katakana.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textio/text_codec.h"

namespace numvora::textio {

enum class LineEncoding : std::uint8_t { Cp932, Utf8 };

// The text of an input's first non-ASCII line, which later lines that are
// valid in both encodings are read in the light of.
enum class TextLeaning : std::uint8_t { None, Japanese, European };

// How far a line may be read in the encoding other than the input's.
enum class LineSwitch : std::uint8_t {
    Never,                     // the encoding was given: every line is read in it
    WhenInvalid,               // a byte-order mark said UTF-8: only a line invalid in it
    WhenInvalidOrImplausible,  // no mark: also a line valid in both, as it plausibly reads
};

struct InputJudgement {
    LineEncoding encoding = LineEncoding::Cp932;
    TextLeaning leaning = TextLeaning::None;
};

// The judgement of an input without a mark from its first non-ASCII line:
// the bytes from its first non-ASCII byte to its end, and the byte before
// them in the line (0 for none).  A line cut off (too long to be held
// whole) is judged from its start, a character cut off at its end counting
// as valid.
InputJudgement judgeFirstLine(std::string_view line, char before, bool cutOff);

// The bytes from which the first line is judged when it is too long to be
// held whole: always the same many, however the input is read.
constexpr std::size_t judgedPrefixLength(std::size_t lineLimit) {
    return lineLimit > (SIZE_MAX - 3) / 3 ? SIZE_MAX : 3 * lineLimit + 3;
}

// The lines of an input read in the encoding other than the input's.
struct OtherReadings {
    std::size_t lines = 0;
    std::size_t firstLine = 0;                    // the first of them, from 1
    LineEncoding encoding = LineEncoding::Cp932;  // the one they were read in
    // Adds those of a later part of the input, whose first line is the
    // input's line linesBefore + 1.
    void add(const OtherReadings& later, std::size_t linesBefore) {
        if (later.lines == 0) return;
        if (lines == 0) {
            firstLine = linesBefore + later.firstLine;
            encoding = later.encoding;
        }
        lines += later.lines;
    }
};

// The encoding a whole line that holds a non-ASCII byte is read in where its
// bytes tell it without decoding (decodeLine reads it so); nothing where its
// reading must be weighed.
std::optional<LineEncoding> readingToldByBytes(std::string_view line, InputJudgement input,
                                               LineSwitch allowed);

// Appends the text of a whole line that holds a non-ASCII byte, of an input
// read so, and returns the encoding it was read in.  A line invalid in both
// is read in the input's encoding (each broken sequence one U+FFFD).
LineEncoding decodeLine(std::string_view line, InputJudgement input, LineSwitch allowed, Cp932Codec& codec,
                        std::u16string& out);

}  // namespace numvora::textio
