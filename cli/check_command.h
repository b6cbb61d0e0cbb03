// The command numvora-check: checks every line of files of numbers as the
// desktop program's batch check does, and writes one record per line.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/record_writer.h"
#include "textio/input_file.h"

namespace numvora::cli {

// Where the command reads and writes.  out receives the records, the exact
// bytes of the chosen encoding; help and err receive text for people (the
// help, and the messages), in UTF-8, which the program's start turns into
// what the platform's console or a redirected stream expects.
struct CommandStreams {
    textio::ByteSource& in;  // what "-" (or no FILE at all) reads
    std::ostream& out;
    std::ostream& help;
    std::ostream& err;
    // The regular files that in reads and out writes, if they are such: an
    // input that is the output file is refused.
    std::optional<textio::FileIdentity> outputIdentity = {};
    std::optional<textio::FileIdentity> inIdentity = {};
    // Threads that check blocks of lines beside the one that reads and writes
    // (0: that one does everything).  The output is the same bytes, in the
    // same order on out and err, whatever the number.  A terminal is always
    // read by the one thread.
    unsigned checkThreads = 0;
    // Where set, runs on a checking thread before it checks each block: a
    // test makes the threads fail with it.
    std::function<void()> beforeEachBlock = {};
    // out is a terminal, which shows text: CSV records go to it in
    // --encoding's form (UTF-8 by default), not their input's.
    bool outputIsTerminal = false;
    // The records' encoding when the arguments choose none: the platform's
    // start picks it by where out goes (on Windows, a file or a pipe gets the
    // ANSI code page's).
    OutputEncoding defaultEncoding = OutputEncoding::Utf8;
};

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
