// numvora-check: see runCheckCommand, or run it with --help.
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/check_command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
#ifdef _WIN32
    // Bytes in and out unchanged: a text-mode stream would turn CR LF into CR CR LF.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    return numvora::cli::runCheckCommand(args, std::cin, std::cout, std::cerr);
}
