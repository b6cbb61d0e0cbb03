// Writes the file of numbers that the command benchmark checks: numbers of
// all four ranges in code page 932, lines ended by CR LF, with a few
// malformed lines among them (too short, hyphens, a wrong second digit,
// blanks, empty lines) and a few numbers in full-width digits, so that the
// converter's path is taken too.  The same file every time.
//
//   numvora-bench-make-check-file OUT [LINES]     (LINES defaults to 1000000)
#include <optional>
#include <random>
#include <string>

#include "bench/number_file_main.h"

namespace {

std::string nextLine(std::mt19937& random) {
    static constexpr const char* kHeads[] = {"090", "080", "070", "020"};
    std::string line = kHeads[random() % 4];
    for (int i = 0; i < 8; ++i) line += static_cast<char>('0' + random() % 10);
    switch (random() % 50) {
        case 0: line.pop_back(); break;  // ten digits
        case 1: {                        // 090-1234-5678
            std::string grouped;
            grouped.append(line, 0, 3).append(1, '-').append(line, 3, 4).append(1, '-').append(line, 7);
            line = grouped;
            break;
        }
        case 2: line[1] = '6'; break;  // second digit 6
        case 3: line.clear(); break;   // empty line
        case 4: {                      // a blank before
            std::string blank(1, ' ');
            line = blank.append(line);
            break;
        }
        case 5: {  // full-width digits
            std::string wide;
            for (const char c : line) wide += {'\x82', static_cast<char>(0x4F + (c - '0'))};
            line = wide;
            break;
        }
        default: break;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    return numvora::bench::writeNumberFile(
        argc, argv, "numvora-bench-make-check-file", 932,
        [](std::mt19937& random) { return std::optional(nextLine(random)); });
}
