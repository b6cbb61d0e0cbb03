// Writes the file of numbers that the lenient benchmark (run-lenient-bench)
// checks with and without --lenient: numbers of all four ranges written as
// lists write them (bare, hyphens, blanks, parentheses, full width, the
// prolonged sound mark as a dash, dots, slashes, +81, 81, 0081, 010 81,
// +81 (0)), with a few malformed lines among them; code page 932, lines
// ended by CR LF.  The same file every time.
//
//   numvora-bench-make-written-file OUT [LINES]     (LINES defaults to 1000000)
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "bench/number_file_main.h"
#include "classify/written_number.h"
#include "tests/support/written_forms.h"
#include "textio/text_codec.h"

namespace {

using numvora::testing_support::WrittenForm;
using numvora::testing_support::writtenForm;

// The forms of the file's lines, picked at random.
constexpr WrittenForm kForms[] = {
    WrittenForm::Bare,
    WrittenForm::Hyphens,
    WrittenForm::Blanks,
    WrittenForm::Parentheses,
    WrittenForm::FullWidthDashes,
    WrittenForm::ProlongedSoundMarks,
    WrittenForm::PlusBlank,
    WrittenForm::Plus,
    WrittenForm::CountryCode,
    WrittenForm::ZeroZeroCountryCode,
    WrittenForm::AbroadFromTheUnitedStates,
    WrittenForm::PlusTrunkZero,
    WrittenForm::Dots,
    WrittenForm::Slashes,
    WrittenForm::FullWidthDigits,
    WrittenForm::IdeographicSpaces,
};

class WrittenLines {
public:
    std::optional<std::string> next(std::mt19937& random) {
        const std::u16string bare = numvora::testing_support::randomBareNumber(random);
        std::u16string line;
        const unsigned pick = random() % 50;
        if (pick == 0) {
            line = writtenForm(bare, WrittenForm::Hyphens).substr(1);  // a digit short
        } else if (pick == 1) {
            line.clear();  // an empty line
        } else {
            line = writtenForm(bare, kForms[pick % std::size(kForms)]);
            // Every written form must read as its number, or the file
            // would measure something else.
            numvora::classify::readWrittenNumber(line, read_);
            if (read_ != bare) {
                std::cerr << "a written form does not read as its number\n";
                return std::nullopt;
            }
        }
        std::string bytes;
        if (codec_->encode(line, bytes)) return std::nullopt;
        return bytes;
    }

private:
    std::unique_ptr<numvora::textio::Cp932Codec> codec_ = numvora::textio::makeCp932Codec();
    std::u16string read_;
};

}  // namespace

int main(int argc, char** argv) {
    WrittenLines lines;
    return numvora::bench::writeNumberFile(argc, argv, "numvora-bench-make-written-file", 81,
                                           [&](std::mt19937& random) { return lines.next(random); });
}
