// One save of a result list's worth of bytes onto OUT, written as the save
// on close writes a list (writeFileAtomically), timed from the call until it
// returns.  run-save-bench compares the ways a save can take.
//
//   numvora-bench-save OUT [MEGABYTES]
//
// prints "seconds: S"; default 27 MB, the list of a million numbers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "textio/atomic_write.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: numvora-bench-save OUT [MEGABYTES]\n");
        return 2;
    }
    const long megabytes = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 27;
    if (megabytes <= 0) {
        std::fprintf(stderr, "numvora-bench-save: MEGABYTES must be a positive number\n");
        return 2;
    }
    // Result lines in code page 932: "09012345678 → NTT docomo 関西".
    const std::string line = "09012345678 \x81\xA8 NTT docomo \x8A\xD6\x90\xBC\r\n";
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(megabytes) << 20);
    while (bytes.size() + line.size() <= (static_cast<std::size_t>(megabytes) << 20)) bytes += line;

    const auto start = std::chrono::steady_clock::now();
    const auto outcome = numvora::textio::writeFileAtomically(std::filesystem::path(argv[1]), bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!outcome.ok) {
        std::fprintf(stderr, "numvora-bench-save: %s: %s\n", argv[1], outcome.reason.c_str());
        return 1;
    }
    std::printf("seconds: %.4f\n", seconds);
    return 0;
}
