// The reading of a Japanese number as people write it ("090-1234-5678",
// "(090)1234-5678", "０９０－１２３４－５６７８", "+81 90-1234-5678"), so that
// the check can be run on what the writing stands for.  The check itself
// stays as it is: this only decides which text it is given.
#pragma once

#include <string>
#include <string_view>

namespace numvora::classify {

// Reads written into read (cleared first; its storage is reused, so a caller
// that keeps read allocates nothing once it is large enough):
//   - takes the number inside the forms that spreadsheets write to keep a
//     leading 0: a formula ="09012345678" and a leading ' ('07050171234),
//     blanks around either allowed;
//   - removes blanks (U+0020, U+3000, tab), hyphens and dashes (- － ‐ ‑ ‒ – —
//     ― − ー ｰ), dots (. ． ・ ･), parentheses of both widths, and slashes
//     (/ ／) that stand between two digits;
//   - turns full-width digits into ASCII ones;
//   - maps an international prefix for Japan to the trunk 0: +81 (also ＋81),
//     0081 and 010 81, each with an optional trunk 0 after it ("+81 (0)90"),
//     and 81 without a sign when ten digits beginning with 1 to 9 follow it,
//     with or without a trunk 0 between.
// Everything else stays where it is, for the check to refuse.  A line that
// plainly is not one Japanese number is given back as written: a "+" for
// another country, or digit groups that join into more than eleven
// characters (two numbers on one line).  read is never longer than written.
void readWrittenNumber(std::u16string_view written, std::u16string& read);

// The separator of a field that holds several numbers, as exports write
// them, or an empty view where the field is one number.  " ::: " (how one
// export joins the values of a field) and line ends (CR LF, LF, CR) always
// separate; "/", "／" and "、" only where every piece between them reads
// as a whole number of ten or eleven digits, since a slash also stands
// between the digit groups of one number.  scratch is storage for the
// readings.
std::u16string_view separatorOfNumbers(std::u16string_view written, std::u16string& scratch);

}  // namespace numvora::classify
