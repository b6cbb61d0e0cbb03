// The command line that the benchmark file generators share:
//   PROGRAM OUT [LINES]     (LINES defaults to 1000000)
// writes LINES lines from nextLine, each ended by CR LF, the same file every
// time.  nextLine gives std::optional<std::string>: none stops the program
// with status 1, for a generator that catches itself making a wrong line.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace numvora::bench {

template <typename NextLine>
int writeNumberFile(int argc, char** argv, const char* program, std::mt19937::result_type seed,
                    NextLine nextLine) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << program << " OUT [LINES]\n";
        return 2;
    }
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1000000;
    if (count < 0) {
        std::cerr << "LINES must not be negative\n";
        return 2;
    }
    std::mt19937 random(seed);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count) * 14);
    for (long i = 0; i < count; ++i) {
        const auto line = nextLine(random);
        if (!line) return 1;
        bytes.append(*line).append("\r\n");
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}

}  // namespace numvora::bench
