#include "cli/check_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "classify/check.h"
#include "classify/written_number.h"
#include "cli/record_writer.h"
#include "textio/describe.h"
#include "textio/input_file.h"
#include "textio/line_reader.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::string_view kProgram = "numvora-check";
constexpr std::string_view kStandardInput = "-";

constexpr std::string_view kHelp =
    "Usage: numvora-check [OPTION]... [FILE]...\n"
    "Checks every line of each FILE (standard input when there is none, or for -)\n"
    "and names the company that the number's block was allotted to in the built-in\n"
    "tables (not the carrier that serves the number today).\n"
    "\n"
    "Lines are read as the desktop program's batch check reads them: code page 932\n"
    "unless the file begins with a UTF-8 or UTF-16 byte-order mark; CR, CR LF and LF\n"
    "each end a line; blanks are kept and empty lines are checked too.\n"
    "\n"
    "  --encoding utf-8  write UTF-8 with LF line ends (the default)\n"
    "  --encoding cp932  write code page 932 with CR LF line ends: the same bytes as\n"
    "                    the desktop program's saved result list\n"
    "  --format list     one record a line: LINE → ANSWER (the default)\n"
    "  --format csv      RFC 4180: a header row, then LINE,ANSWER\n"
    "  --lenient         read each line as numbers are written (090-1234-5678,\n"
    "                    +81 90 1234 5678, ０９０…); CSV adds the column number\n"
    "  -h, --help        show this help\n"
    "\n"
    "A line that the check does not accept is answered \"エラー\"; standard error\n"
    "says why:  numvora-check: FILE:N: MESSAGE  (standard input is named -).\n"
    "\n"
    "Exit status: 0 every line got an answer; 1 some line got \"エラー\"; 2 a file\n"
    "could not be read or was the output file, the output could not be written,\n"
    "memory ran out, or the arguments are wrong.\n";

struct Options {
    OutputEncoding encoding = OutputEncoding::Utf8;
    OutputFormat format = OutputFormat::List;
    bool help = false;
    bool lenient = false;
    std::vector<std::string> files;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--name value" or "--name=value".
std::string optionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name) {
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg[name.size()] == '=') return arg.substr(name.size() + 1);
    if (i + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
    return args[++i];
}

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto is = [&](std::string_view name) {
            return arg == name ||
                   (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
        };
        if (onlyFiles || arg == kStandardInput || !arg.starts_with('-')) {
            options.files.push_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--lenient") {
            options.lenient = true;
        } else if (is("--encoding")) {
            const std::string value = optionValue(args, i, "--encoding");
            if (value == "utf-8") {
                options.encoding = OutputEncoding::Utf8;
            } else if (value == "cp932") {
                options.encoding = OutputEncoding::Cp932;
            } else {
                throw UsageError("unknown encoding '" + value + "' (utf-8 or cp932)");
            }
        } else if (is("--format")) {
            const std::string value = optionValue(args, i, "--format");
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
    if (options.files.empty()) options.files.emplace_back(kStandardInput);
    return options;
}

// A path from its UTF-8 name.  From a char string, a path on Windows would
// read the name in the ANSI code page and lose every character outside it;
// elsewhere a name is bytes, kept as they are even when not UTF-8.
std::filesystem::path pathFromUtf8(std::string_view name) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
    return std::filesystem::path(name);
#endif
}

std::string utf8(std::u16string_view text) {
    std::string out;
    textio::appendUtf16AsUtf8(text, out);
    return out;
}

// Diagnostics go out in large pieces too: a file with many malformed lines
// would otherwise cost one unbuffered write each.
class Diagnostics {
public:
    explicit Diagnostics(std::ostream& err) : err_(err) {}
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;
    ~Diagnostics() { flush(); }

    void say(std::string_view file, std::string_view what) {
        buffer_.append(kProgram).append(": ").append(file).append(": ").append(what).append("\n");
        if (buffer_.size() >= 1 << 16) flush();
    }
    void sayAtLine(std::string_view file, std::size_t line, std::string_view what) {
        buffer_.append(kProgram).append(": ").append(file).append(":").append(std::to_string(line));
        buffer_.append(": ").append(what).append("\n");
        if (buffer_.size() >= 1 << 16) flush();
    }
    void flush() {
        err_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        err_.flush();
        buffer_.clear();
    }

private:
    std::ostream& err_;
    std::string buffer_;
};

class CheckRun final : public textio::LineSink {
public:
    CheckRun(const Options& options, const CommandStreams& streams)
        : codec_(textio::makeCp932Codec()),
          writer_(options.format, options.encoding, *codec_, streams.out,
                  options.lenient ? NumberColumn::With : NumberColumn::Without),
          diagnostics_(streams.err),
          encoding_(options.encoding),
          lenient_(options.lenient),
          outputIdentity_(streams.outputIdentity) {
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            messages_[i] = utf8(classify::inputErrorMessage(static_cast<classify::InputError>(i)));
        }
    }

    void checkInput(const std::string& name, textio::ByteSource& standardInput,
                    const std::optional<textio::FileIdentity>& standardInputIdentity) {
        if (name == kStandardInput) {
            checkSource(name, standardInput, standardInputIdentity);
            return;
        }
        try {
            textio::InputFile file =
                textio::InputFile::open(pathFromUtf8(name), textio::InputFile::Accept::AnyReadable);
            checkSource(name, file, file.identity());
        } catch (const textio::ReadFailure& failure) {
            diagnostics_.say(name, failure.what());
            raiseStatus(2);
        }
    }

    int finish() {
        writer_.flush();
        diagnostics_.flush();
        return status_;
    }

    void reportOutputFailure(std::string_view what) {
        diagnostics_.say("standard output", what);
        raiseStatus(2);
    }

    // Hands on what was checked before memory ran out.
    void flushAfterOutOfMemory() noexcept {
        try {
            writer_.flush();
        } catch (...) {  // the message that follows says enough
        }
        diagnostics_.flush();
    }

private:
    void checkSource(const std::string& name, textio::ByteSource& source,
                     const std::optional<textio::FileIdentity>& identity) {
        // Reading the file that the records go to would never end.
        if (identity && identity == outputIdentity_) {
            diagnostics_.say(name, "input file is output file");
            raiseStatus(2);
            return;
        }
        textio::LineChunkReader reader(*codec_, classify::kMaxCheckedLength);
        inputName_ = name;
        lineNumber_ = 0;
        try {
            // Whatever is answered goes out before the command waits for
            // more input, so that each line typed is answered at once.
            textio::readLines(source, reader, *this, [this] {
                writer_.flush();
                diagnostics_.flush();
            });
        } catch (const textio::ReadFailure& failure) {
            // The unended last piece may be cut short: it is not checked.
            // A line already on its way through is ended as it stands, so
            // that the next input's records start on a line of their own.
            if (inOverLimitLine_) overLimitPiece(textio::LineText(std::string_view()), true);
            diagnostics_.say(name, failure.what());
            raiseStatus(2);
        }
    }

    // One line of the input, or a piece of one that is too long to check.
    void line(const textio::LineText& text, textio::LinePart part) override {
        if (part != textio::LinePart::Whole) {
            overLimitPiece(text, part == textio::LinePart::OverLimitEnd);
            return;
        }
        ++lineNumber_;
        std::optional<classify::Code> answer;
        if (text.size() > classify::kMaxCheckedLength) {
            sayTooLong();
        } else if (const classify::Outcome outcome = classifyLine(text);
                   outcome.error == classify::InputError::None) {
            answer = outcome.code;
        } else {
            diagnostics_.sayAtLine(inputName_, lineNumber_,
                                   messages_[static_cast<std::size_t>(outcome.error)]);
        }
        if (!answer) raiseStatus(1);
        reportUnwritable(writer_.write(text, answer, read_));
    }

    // The check of a whole line: under --lenient, of what the lenient reading
    // makes of it (kept in read_ for the column "number").
    classify::Outcome classifyLine(const textio::LineText& text) {
        if (lenient_) {
            classify::readWrittenNumber(text.utf16(widened_), read_);
            return classify::classifyNumber(std::u16string_view(read_));
        }
        return text.isAscii() ? classify::classifyNumber(text.ascii())
                              : classify::classifyNumber(text.decoded());
    }

    // A line over the limit goes straight through to the output, piece by
    // piece, and is answered "エラー" as the check would answer it.
    void overLimitPiece(const textio::LineText& piece, bool last) {
        const bool first = !inOverLimitLine_;
        if (first) {
            ++lineNumber_;
            sayTooLong();
            raiseStatus(1);
            unwritableSaid_ = false;
        }
        inOverLimitLine_ = !last;
        const auto unwritable = writer_.writeOverLimitPiece(piece, first, last);
        if (!unwritableSaid_) unwritableSaid_ = reportUnwritable(unwritable);
    }

    void sayTooLong() {
        diagnostics_.sayAtLine(inputName_, lineNumber_, "line too long to check (over 32767 characters)");
    }

    bool reportUnwritable(std::optional<char32_t> unwritable) {
        if (!unwritable) return false;
        diagnostics_.sayAtLine(
            inputName_, lineNumber_,
            textio::codePointName(*unwritable) + (encoding_ == OutputEncoding::Cp932
                                                      ? " cannot be written in code page 932; written as ?"
                                                      : " cannot be written; written as ?"));
        raiseStatus(2);
        return true;
    }

    void raiseStatus(int status) { status_ = std::max(status_, status); }

    std::unique_ptr<textio::Cp932Codec> codec_;
    RecordWriter writer_;
    Diagnostics diagnostics_;
    OutputEncoding encoding_;
    bool lenient_;
    std::u16string widened_;  // an ASCII line in UTF-16, for the lenient reading
    std::u16string read_;     // the line as the lenient reading gives it
    std::optional<textio::FileIdentity> outputIdentity_;
    std::array<std::string, 5> messages_;
    std::string inputName_;
    std::size_t lineNumber_ = 0;
    bool inOverLimitLine_ = false;
    bool unwritableSaid_ = false;
    int status_ = 0;
};

}  // namespace

int runCheckCommand(const std::vector<std::string>& args, const CommandStreams& streams) {
    std::ostream& err = streams.err;
    std::optional<CheckRun> run;
    try {
        Options options;
        try {
            options = parseOptions(args);
        } catch (const UsageError& error) {
            err << kProgram << ": " << error.what() << "\nTry '" << kProgram
                << " --help' for more information.\n";
            return 2;
        }
        if (options.help) {
            errno = 0;
            streams.help << kHelp;
            streams.help.flush();
            if (streams.help) return 0;
            err << kProgram
                << ": standard output: " << textio::errnoReason(errno, "the help cannot be written") << "\n";
            return 2;
        }
        run.emplace(options, streams);
        for (const auto& name : options.files) run->checkInput(name, streams.in, streams.inIdentity);
        return run->finish();
    } catch (const OutputFailure& failure) {
        run->reportOutputFailure(failure.what());
        return 2;
    } catch (const std::bad_alloc&) {
        // Wherever memory ran out: what was checked goes out, then the
        // message, which needs next to nothing.
        if (run) run->flushAfterOutOfMemory();
        err << kProgram << ": memory exhausted\n";
        err.flush();
        return 2;
    }
}

int runCheckCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    textio::StreamSource source(in);
    return runCheckCommand(args, CommandStreams{source, out, out, err});
}

}  // namespace numvora::cli
