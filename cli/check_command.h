// The command numvora-check: checks every line of files of numbers as the
// desktop program's batch check does, and writes one record per line.
#pragma once

#include <string>
#include <vector>

#include "cli/command_streams.h"
#include "cli/output_encoding.h"

namespace numvora::cli {

// The encoding that args choose for the records: unchosen when they do not
// choose one, or cannot be read.  The platform's start writes the help and
// the messages in it where they go to a file or a pipe on Windows.
OutputEncoding outputEncodingOf(const std::vector<std::string>& args,
                                OutputEncoding unchosen = OutputEncoding::Utf8);

// The number of checking threads that suits this machine.
unsigned defaultCheckThreads();

// Runs the command.  args are the arguments without the program's name, in
// UTF-8; a FILE is opened by the full Unicode name they spell.  Returns the
// exit status: 0 when every line got an answer, 1 when some line got "エラー",
// 2 when a file could not be read or was the output file, a character was
// written as "?", the output or the messages could not be written, memory
// ran out, or the arguments are wrong.
int runCheckCommand(const std::vector<std::string>& args, const CommandStreams& streams);

}  // namespace numvora::cli
