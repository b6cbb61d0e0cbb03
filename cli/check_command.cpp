/*
 * Runs the whole command: it parses the arguments, shows the help or the version, or passes each
 * input to a CheckSession, and turns the outcome into an exit status. The arguments are parsed
 * twice, first by outputEncodingOf to choose how records leave the program, then by runCommand to
 * do the work and report bad usage. Failures travel as exceptions up to runCommand, which writes
 * the message and returns 2. The number of checking threads is worked out separately, from the
 * cores and the limit of address space.
 */
#include "cli/check_command.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "cli/address_space.h"
#include "cli/check_session.h"
#include "cli/csv_checker.h"
#include "cli/output_text.h"
#include "cli/program_name.h"
#include "cli/record_writer.h"
#include "cli/usable_cores.h"
#include "numvora_version.h"
#include "textio/line_reader.h"
#include "textio/message_words.h"

namespace numvora::cli {
namespace {

// A file or a pipe on Windows gets the ANSI code page's encoding unless
// --encoding says otherwise (see CommandStreams::defaultEncoding).
#ifdef _WIN32
constexpr std::string_view kEncodingHelp =
    "  --encoding utf-8|utf-8-bom|utf-16|cp932  UTF-8 LF; CR LF: marked UTF-8/UTF-16\n"
    "                    LE, cp932 (default redirected on Japanese Windows)\n";
#else
constexpr std::string_view kEncodingHelp =
    "  --encoding utf-8|utf-8-bom|utf-16|cp932  write UTF-8 with LF (default; CSV:\n"
    "                    as its input); CR LF: UTF-8, UTF-16 LE marked, saved list's\n";
#endif

// The help is printed in three pieces, this one, kEncodingHelp and kHelpRest, because only the
// middle one differs by platform.
constexpr std::string_view kHelpStart =
    "Usage: numvora-check [OPTION]... [FILE]...\n"
    "Checks every line of each FILE (standard input when there is none, or for -)\n"
    "and names the company that the number's block was allotted to in the built-in\n"
    "tables (not the carrier that serves the number today).  Input: as its UTF-8 or\n"
    "UTF-16 byte-order mark says, else UTF-8 when valid, else code page 932.\n"
    "\n"
    "  --input-encoding auto|cp932|utf-8  read input without a mark so (auto)\n";

constexpr std::string_view kHelpRest =
    "  --format list|csv LINE → ANSWER (default), or RFC 4180 CSV: LINE,ANSWER\n"
    "  --lenient         read each line as numbers are written (090-1234-5678,\n"
    "                    +81 90 1234 5678, ０９０…); CSV adds the column number\n"
    "  --column NAME|N   read CSV and check its field NAME (or the Nth); each record\n"
    "                    is written unchanged in the input's form, then the answer\n"
    "  --no-header       the CSV has no header row (name the column by N)\n"
    "  --delimiter ,|tab|;  the CSV's, and the output's (default: tab for UTF-16)\n"
    "  --summary         the count of each answer (most frequent first), not records\n"
    "  -h, --help        show this help (--version: the program's version)\n"
    "\n"
    "A line that the check does not accept is answered \"エラー\"; standard error\n"
    "says why:  numvora-check: FILE:N: MESSAGE  (standard input is named -).\n"
    "Exit status: 0 every line got an answer; 1 some line got \"エラー\"; 2 a file\n"
    "could not be read or was the output file, a character was written as \"?\",\n"
    "output or messages could not be written, memory ran out, or bad arguments.\n";

// The first line of --version, as GNU programs write it: the program, the
// package in parentheses, the version.
constexpr std::string_view kVersion = "numvora-check (Numvora) " NUMVORA_VERSION "\n";

// A type of its own, so that bad arguments can be told from other failures: runCommand adds the
// hint about --help to them, and outputEncodingOf swallows nothing else.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name value" or "--name=value".
std::string optionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name) {
    // i is the caller's loop index. Where the value is the next argument, it is moved on to that
    // argument, so the loop does not read the value again as an option or a file. "--column=3"
    // leaves i alone and gives "3"; "--column=" gives an empty string, which each caller has to
    // judge.
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
    if (i + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
    return args[++i];
}

// The column's name or number, as --column gives it.
CsvColumn columnOption(const std::string& value) {
    if (value.empty()) throw UsageError("option --column needs a name or a number");
    CsvColumn column{value, std::nullopt};
    // Nine digits at most, so that the value fits even a 32-bit unsigned long and std::stoul
    // cannot throw out of range. A longer run of digits stays a name only. The text is kept as the
    // name in either case, so a header such as "2024" reaches the checker both as a name and as a
    // number.
    if (value.size() <= 9 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t number = std::stoul(value);
        if (number == 0) throw UsageError("column numbers start at 1");
        column.number = number;
    }
    return column;
}

// Takes the word "tab" as well as the character itself, since a tab is awkward to type in a shell.
char16_t delimiterOption(const std::string& value) {
    if (value == ",") return u',';
    if (value == ";") return u';';
    if (value == "tab" || value == "\t") return u'\t';
    throw UsageError("unknown delimiter '" + value + "' (, or tab or ;)");
}

OutputEncoding encodingOption(const std::string& value) {
    if (value == "utf-8") return OutputEncoding::Utf8;
    if (value == "utf-8-bom") return OutputEncoding::Utf8WithMark;
    if (value == "utf-16") return OutputEncoding::Utf16;
    if (value == "cp932") return OutputEncoding::Cp932;
    throw UsageError("unknown encoding '" + value + "' (utf-8, utf-8-bom, utf-16 or cp932)");
}

// Reads the arguments from left to right; where an option with a value is repeated, the last one
// counts. Options may come in any order, so those that depend on --column are gathered in locals
// and checked together after the loop. unchosen is the encoding when --encoding is not given.
// Throws UsageError for the first problem it meets.
CommandOptions parseOptions(const std::vector<std::string>& args, OutputEncoding unchosen) {
    CommandOptions options;
    options.encoding = unchosen;
    bool onlyFiles = false;
    bool formatGiven = false;
    std::optional<CsvColumn> column;
    std::optional<char16_t> delimiter;
    bool noHeader = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Matches the bare name or the name followed by "=", so "--format=csv" matches "--format"
        // but "--formats" does not. Options without a value are compared whole instead, which
        // makes "--summary=1" an unknown option.
        const auto is = [&](std::string_view name) {
            return arg == name ||
                   (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
        };
        // This test comes first so that "-" is taken as standard input and not as an option, and
        // so that after "--" even an argument such as "--summary" is a file name.
        if (onlyFiles || arg == kStandardInput || !arg.starts_with('-')) {
            options.files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-h" || arg == "--help") {
            // Of --help and --version, the first one given is shown.
            options.help = !options.version;
        } else if (arg == "--version") {
            options.version = !options.help;
        } else if (arg == "--lenient") {
            options.lenient = true;
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--no-header") {
            noHeader = true;
        } else if (is("--column")) {
            column = columnOption(optionValue(args, i, "--column"));
        } else if (is("--delimiter")) {
            delimiter = delimiterOption(optionValue(args, i, "--delimiter"));
        } else if (is("--encoding")) {
            options.encoding = encodingOption(optionValue(args, i, "--encoding"));
            // Kept apart from the encoding itself, because asking for the default by name is
            // otherwise the same as not asking.
            options.encodingGiven = true;
        } else if (is("--input-encoding")) {
            const std::string value = optionValue(args, i, "--input-encoding");
            if (value == "auto") {
                options.unmarked = textio::UnmarkedReading::Auto;
            } else if (value == "cp932") {
                options.unmarked = textio::UnmarkedReading::Cp932;
            } else if (value == "utf-8") {
                options.unmarked = textio::UnmarkedReading::Utf8;
            } else {
                throw UsageError("unknown input encoding '" + value + "' (auto, cp932 or utf-8)");
            }
        } else if (is("--format")) {
            const std::string value = optionValue(args, i, "--format");
            // Lets the checks after the loop tell an explicit "--format list" from the default,
            // which they treat differently when --column is given.
            formatGiven = true;
            if (value == "list") {
                options.format = OutputFormat::List;
            } else if (value == "csv") {
                options.format = OutputFormat::Csv;
            } else {
                throw UsageError("unknown format '" + value + "' (list or csv)");
            }
        } else {
            throw UsageError("unknown option '" + arg + "'");
        }
    }
    if (column) {
        // With no header row there are no names to look up: "--no-header --column 3" is accepted,
        // "--no-header --column phone" is refused.
        if (noHeader && !column->number) throw UsageError("without a header, --column needs a number");
        // The records of a CSV input are CSV records again; a summary is a list unless asked otherwise.
        if (formatGiven && options.format == OutputFormat::List && !options.summary) {
            throw UsageError("--format list cannot show CSV records: --column writes CSV");
        }
        // An explicit format stands, and a summary keeps the default format even for a CSV input.
        if (!formatGiven && !options.summary) options.format = OutputFormat::Csv;
        options.csv = CsvOptions{*column, !noHeader, delimiter, {}};
    } else if (noHeader || delimiter) {
        // When both options are given without --column, the message names only --no-header.
        throw UsageError(std::string(noHeader ? "--no-header" : "--delimiter") + " needs --column");
    }
    if (options.files.empty()) options.files.emplace_back(kStandardInput);
    return options;
}

// Returns the exit status and reports failures on streams.err. The inner try handles bad
// arguments, before any session exists; the outer handlers deal with failures of the check itself
// and first send out what was already checked.
int runCommand(const std::vector<std::string>& args, const CommandStreams& streams) {
    std::ostream& err = streams.err;
    // Declared outside the try block so that the handlers can still reach it. It stays empty until
    // the session is fully built, which is why handlers test it before flushing.
    std::optional<CheckSession> session;
    try {
        CommandOptions options;
        try {
            options = parseOptions(args, streams.defaultEncoding);
        } catch (const UsageError& error) {
            err << kProgram << ": " << error.what() << "\nTry '" << kProgram
                << " --help' for more information.\n";
            return 2;
        }
        if (options.help || options.version) {
            // Cleared so that a failed write is not explained by an error number left from some
            // earlier call.
            errno = 0;
            if (options.help) {
                streams.help << kHelpStart << kEncodingHelp << kHelpRest;
            } else {
                streams.help << kVersion;
            }
            // Flushed before the stream is tested, since a full disk or a closed pipe may show
            // only when buffered text is written.
            streams.help.flush();
            if (streams.help) return 0;
            err << kProgram << ": standard output: "
                << textio::errnoReason(
                       errno, options.help ? "the help cannot be written" : "the version cannot be written")
                << "\n";
            return 2;
        }
        session.emplace(options, streams);
        for (const auto& name : options.files) {
            session->checkInput(name);
            // A stopped session ends the loop early, but finish still runs and decides the status.
            if (session->stopped()) break;
        }
        return session->finish();
    } catch (const OutputFailure& failure) {
        session->reportOutputFailure(failure.what());
        return 2;
    } catch (const std::bad_alloc&) {
        // Wherever memory ran out: what was checked goes out, then the
        // message, which needs next to nothing.
        if (session) session->flushAfterFailure();
        err << kProgram << ": memory exhausted\n";
        err.flush();
        return 2;
    } catch (const std::exception& failure) {
        // Whatever else ended the check, on this thread or a worker's.
        if (session) session->flushAfterFailure();
        err << kProgram << ": " << failure.what() << "\n";
        err.flush();
        return 2;
    } catch (...) {
        if (session) session->flushAfterFailure();
        err << kProgram << ": the check failed\n";
        err.flush();
        return 2;
    }
}

}  // namespace

// Wraps runCommand with what lies outside the check: the form in which records leave, and whether
// messages could be written. An encoding without a byte-order mark needs no wrapping, so its
// records go straight to streams.out.
int runCheckCommand(const std::vector<std::string>& args, const CommandStreams& streams) {
    const OutputEncoding encoding = outputEncodingOf(args);
    int status = 0;
    if (byteOrderMarkOf(encoding).empty()) {
        status = runCommand(args, streams);
    } else {
        // The records get their mark, and UTF-16 its form, on their way out;
        // the help is text for people, as in every encoding.
        EncodedRecordBuffer buffer(streams.out, encoding);
        // buffer and this stream are locals of the branch, so the session, which ends inside
        // runCommand, must not leave anything behind that refers to them.
        std::ostream records(&buffer);
        status = runCommand(
            args, {streams.in, records, streams.help, streams.err, streams.outputIdentity, streams.inIdentity,
                   streams.checkThreads, streams.beforeEachBlock, streams.outputIsTerminal});
    }
    // A message that could not be written fails the command, as it does for
    // coreutils' streams; there is nowhere left to say so.
    streams.err.flush();
    // Raises 0 or 1 to 2 when the error stream has failed. The test has to follow the flush, which
    // may be what makes the stream fail.
    return streams.err ? status : std::max(status, 2);
}

// Any bad argument gives unchosen, even after a valid choice: "--encoding utf-16 --bogus" does not
// return UTF-16. The error is dropped here because runCommand parses the same arguments again and
// reports it.
OutputEncoding outputEncodingOf(const std::vector<std::string>& args, OutputEncoding unchosen) {
    try {
        return parseOptions(args, unchosen).encoding;
    } catch (const UsageError&) {
        return unchosen;
    }
}

// Leaves one core for reading and writing and stops at 6: 4 cores give 3 threads, 16 give 6, and a
// single core gives 0. A limit of address space can lower this further: with 8 cores and 256 MiB,
// 6 are wanted, but (256 - 96) / 80 = 2 fit.
unsigned defaultCheckThreads() {
    // The thread that reads and writes needs about a core of its own; past
    // a handful of checking threads the writes are the limit.
    const unsigned cores = usableCores();
    return checkThreadsWithin(std::min(cores > 1 ? cores - 1 : 0U, 6U));
}

}  // namespace numvora::cli
