/*
 * Runs the check command on in-memory streams and collects its status and text.
 */
#include "tests/support/command_runner.h"

#include <sstream>

#include "cli/check_command.h"
#include "tests/support/piecewise_source.h"

namespace numvora::testing_support {

CommandResult runCommand(const std::vector<std::string>& args, const CommandInput& input) {
    PiecewiseSource source(input.bytes, input.pieceSizes);
    std::ostringstream out, err;
    // Both middle streams are the same buffer, so result.out holds their texts in the order
    // written.
    cli::CommandStreams streams{source, out, out, err};
    streams.checkThreads = input.checkThreads;
    CommandResult result;
    result.status = cli::runCheckCommand(args, streams);
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace numvora::testing_support
