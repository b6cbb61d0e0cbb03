// The command numvora-check: checks every line of files of numbers as the
// desktop program's batch check does, and writes one record per line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace numvora::cli {

// Runs the command.  args are the arguments without the program's name;
// in is what "-" (or no FILE at all) reads.  Returns the exit status: 0 when
// every line got an answer, 1 when some line got "エラー", 2 when a file could
// not be read, the output could not be written, or the arguments are wrong.
int runCheckCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err);

}  // namespace numvora::cli
