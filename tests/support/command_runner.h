// Runs the command in-process, as the program's start runs it, on bytes
// given as its standard input, and keeps what it wrote.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace numvora::testing_support {

struct CommandResult {
    int status = -1;
    std::string out;  // the records, and the help
    std::string err;  // the messages
};

struct CommandInput {
    std::string bytes;                    // standard input
    std::vector<std::size_t> pieceSizes;  // the reads it arrives in, in turn (none: as large as asked)
    unsigned checkThreads = 0;
};

CommandResult runCommand(const std::vector<std::string>& args, const CommandInput& input);

inline CommandResult runCommand(const std::vector<std::string>& args, std::string input = {}) {
    return runCommand(args, CommandInput{std::move(input), {}, 0});
}

}  // namespace numvora::testing_support
