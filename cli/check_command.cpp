#include "cli/check_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "classify/check.h"
#include "classify/written_number.h"
#include "cli/record_writer.h"
#include "textio/line_reader.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::string_view kProgram = "numvora-check";
constexpr std::string_view kStandardInput = "-";

constexpr std::string_view kHelp =
    "Usage: numvora-check [--lenient] [--encoding utf-8|cp932] [--format list|csv]\n"
    "                     [FILE ...]\n"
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
    "could not be read, the output could not be written, or the arguments are wrong.\n";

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

std::string codePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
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
    CheckRun(const Options& options, std::ostream& out, std::ostream& err)
        : codec_(textio::makeCp932Codec()),
          writer_(options.format, options.encoding, *codec_, out,
                  options.lenient ? NumberColumn::With : NumberColumn::Without),
          diagnostics_(err),
          encoding_(options.encoding),
          lenient_(options.lenient) {
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            messages_[i] = utf8(classify::inputErrorMessage(static_cast<classify::InputError>(i)));
        }
    }

    void checkInput(const std::string& name, std::istream& standardInput) {
        if (name == kStandardInput) {
            checkStream(name, standardInput);
            return;
        }
        try {
            std::ifstream file = textio::openForReading(pathFromUtf8(name));
            checkStream(name, file);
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

private:
    void checkStream(const std::string& name, std::istream& in) {
        textio::LineChunkReader reader(*codec_);
        std::string piece(std::size_t{1} << 20, '\0');
        inputName_ = name;
        lineNumber_ = 0;
        while (in) {
            in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
            const auto count = static_cast<std::size_t>(in.gcount());
            if (count > 0) reader.feed(std::string_view(piece).substr(0, count), *this);
        }
        if (in.bad()) {
            // The unended last piece may be cut short: it is not checked.
            diagnostics_.say(name, textio::lastReadFailureReason());
            raiseStatus(2);
            return;
        }
        reader.finish(*this);
    }

    // One line of the input.
    void line(std::u16string_view text, std::optional<std::string_view> plainBytes) override {
        ++lineNumber_;
        std::optional<classify::Code> answer;
        std::u16string_view checked = text;
        if (lenient_ && text.size() <= classify::kMaxCheckedLength) {
            classify::readWrittenNumber(text, read_);
            checked = read_;
        }
        if (text.size() > classify::kMaxCheckedLength) {
            diagnostics_.sayAtLine(inputName_, lineNumber_, "line too long to check (over 32767 characters)");
        } else if (const classify::Outcome outcome = classify::classifyNumber(checked);
                   outcome.error == classify::InputError::None) {
            answer = outcome.code;
        } else {
            diagnostics_.sayAtLine(inputName_, lineNumber_,
                                   messages_[static_cast<std::size_t>(outcome.error)]);
        }
        if (!answer) raiseStatus(1);
        if (const auto unwritable = writer_.write(text, answer, plainBytes, checked)) {
            diagnostics_.sayAtLine(
                inputName_, lineNumber_,
                codePointName(*unwritable) + (encoding_ == OutputEncoding::Cp932
                                                  ? " cannot be written in code page 932; written as ?"
                                                  : " cannot be written; written as ?"));
            raiseStatus(2);
        }
    }

    void raiseStatus(int status) { status_ = std::max(status_, status); }

    std::unique_ptr<textio::Cp932Codec> codec_;
    RecordWriter writer_;
    Diagnostics diagnostics_;
    OutputEncoding encoding_;
    bool lenient_;
    std::u16string read_;  // the line as the lenient reading gives it
    std::array<std::string, 5> messages_;
    std::string inputName_;
    std::size_t lineNumber_ = 0;
    int status_ = 0;
};

}  // namespace

int runCheckCommand(const std::vector<std::string>& args, const CommandStreams& streams) {
    std::ostream& err = streams.err;
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& error) {
        err << kProgram << ": " << error.what() << "\nTry '" << kProgram
            << " --help' for more information.\n";
        return 2;
    }
    if (options.help) {
        streams.help << kHelp;
        streams.help.flush();
        return streams.help ? 0 : 2;
    }
    CheckRun run(options, streams.out, err);
    try {
        for (const auto& name : options.files) run.checkInput(name, streams.in);
        return run.finish();
    } catch (const OutputFailure& failure) {
        run.reportOutputFailure(failure.what());
        return 2;
    }
}

int runCheckCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    return runCheckCommand(args, CommandStreams{in, out, out, err});
}

}  // namespace numvora::cli
