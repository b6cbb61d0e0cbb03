// Where one run of the command reads and writes, and how it runs: what
// runCheckCommand is handed and each CheckSession works through.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>

#include "cli/output_encoding.h"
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

}  // namespace numvora::cli
