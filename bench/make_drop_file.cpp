// Writes the file of numbers that the drop benchmark drops: numbers of all
// four ranges with a few malformed lines among them (too short, hyphens,
// letters, a wrong first or third digit, blanks around, empty lines), and
// none that would bring up the second-digit message box.  Lines end in CR LF;
// every byte is ASCII, so the file reads the same in code page 932.
//
//   numvora-bench-make-drop-file OUT [LINES]     (LINES defaults to 1000000)
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "bench/number_file_main.h"
#include "classify/check.h"

namespace {

std::string wellFormed(std::mt19937& random) {
    static constexpr const char* kHeads[] = {"090", "080", "070", "020"};
    std::string number = kHeads[random() % 4];
    for (int i = 0; i < 8; ++i) number += static_cast<char>('0' + random() % 10);
    return number;
}

std::string nextLine(std::mt19937& random) {
    std::string line = wellFormed(random);
    switch (random() % 32) {
        case 0: line.pop_back(); break;  // ten digits
        case 1:                          // 090-1234-5678
            line = std::string{line, 0, 3} + '-' + std::string{line, 3, 4} + '-' + std::string{line, 7};
            break;
        case 2: line[0] = static_cast<char>('1' + random() % 9); break;  // wrong first digit
        case 3: line[2] = static_cast<char>('1' + random() % 9); break;  // wrong third digit
        case 4: line = " " + line + " "; break;                          // blanks around
        case 5: line.clear(); break;                                     // empty line
        case 6: line[5] = 'x'; break;                                    // a letter
        case 7: line = "12345" + line; break;                            // longer: the last eleven count
        default: break;
    }
    return line;
}

std::u16string widened(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

int main(int argc, char** argv) {
    return numvora::bench::writeNumberFile(
        argc, argv, "numvora-bench-make-drop-file", 4920, [](std::mt19937& random) {
            const std::string line = nextLine(random);
            // The benchmark measures the batch without message boxes.
            if (numvora::classify::classifyNumber(widened(line)).error ==
                numvora::classify::InputError::BadSecondDigit) {
                std::cerr << "generated a line with the second-digit error: " << line << '\n';
                return std::optional<std::string>();
            }
            return std::optional(line);
        });
}
