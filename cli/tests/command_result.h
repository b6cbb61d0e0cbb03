// Runs the command on a text given as its standard input and keeps what it
// wrote, for the command's tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/check_command.h"

namespace numvora::cli {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

inline Result run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err;
    Result result;
    result.status = runCheckCommand(args, in, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace numvora::cli
