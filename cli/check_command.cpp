#include "cli/check_command.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#include "classify/check.h"
#include "classify/written_number.h"
#include "cli/answer_summary.h"
#include "cli/csv_checker.h"
#include "cli/csv_runs.h"
#include "cli/line_checker.h"
#include "cli/program_name.h"
#include "cli/record_writer.h"
#include "cli/run_pool.h"
#include "textio/csv_reader.h"
#include "textio/describe.h"
#include "textio/input_file.h"
#include "textio/line_reader.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::string_view kStandardInput = "-";

constexpr std::string_view kHelp =
    "Usage: numvora-check [OPTION]... [FILE]...\n"
    "Checks every line of each FILE (standard input when there is none, or for -)\n"
    "and names the company that the number's block was allotted to in the built-in\n"
    "tables (not the carrier that serves the number today).  Input: as its UTF-8 or\n"
    "UTF-16 byte-order mark says, else UTF-8 when valid, else code page 932.\n"
    "\n"
    "  --input-encoding auto|cp932|utf-8  read input without a mark so (auto)\n"
    "  --encoding utf-8|cp932  write UTF-8 with LF (default), or code page 932\n"
    "                    with CR LF: the bytes of the desktop program's saved list\n"
    "  --format list|csv LINE → ANSWER (default), or RFC 4180 CSV: LINE,ANSWER\n"
    "  --lenient         read each line as numbers are written (090-1234-5678,\n"
    "                    +81 90 1234 5678, ０９０…); CSV adds the column number\n"
    "  --column NAME|N   read CSV and check its field NAME (or the Nth); each record\n"
    "                    is written unchanged, then the column answer (CSV only)\n"
    "  --no-header       the CSV has no header row (name the column by N)\n"
    "  --delimiter ,|tab|;  the CSV's delimiter (tab for UTF-16, else , by default)\n"
    "  --summary         the count of each answer (most frequent first), not records\n"
    "  -h, --help        show this help\n"
    "\n"
    "A line that the check does not accept is answered \"エラー\"; standard error\n"
    "says why:  numvora-check: FILE:N: MESSAGE  (standard input is named -).\n"
    "Exit status: 0 every line got an answer; 1 some line got \"エラー\"; 2 a file\n"
    "could not be read or was the output file, a character was written as \"?\",\n"
    "output or messages could not be written, memory ran out, or bad arguments.\n";

struct Options {
    OutputEncoding encoding = OutputEncoding::Utf8;
    OutputFormat format = OutputFormat::List;
    bool help = false;
    bool lenient = false;
    textio::UnmarkedReading unmarked = textio::UnmarkedReading::Auto;
    bool summary = false;
    std::optional<CsvOptions> csv;  // --column: the inputs are CSV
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

// The column's name or number, as --column gives it.
CsvColumn columnOption(const std::string& value) {
    if (value.empty()) throw UsageError("option --column needs a name or a number");
    CsvColumn column{value, std::nullopt};
    if (value.size() <= 9 &&
        std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const std::size_t number = std::stoul(value);
        if (number == 0) throw UsageError("column numbers start at 1");
        column.number = number;
    }
    return column;
}

char16_t delimiterOption(const std::string& value) {
    if (value == ",") return u',';
    if (value == ";") return u';';
    if (value == "tab" || value == "\t") return u'\t';
    throw UsageError("unknown delimiter '" + value + "' (, or tab or ;)");
}

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    bool onlyFiles = false;
    bool formatGiven = false;
    std::optional<CsvColumn> column;
    std::optional<char16_t> delimiter;
    bool noHeader = false;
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
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg == "--no-header") {
            noHeader = true;
        } else if (is("--column")) {
            column = columnOption(optionValue(args, i, "--column"));
        } else if (is("--delimiter")) {
            delimiter = delimiterOption(optionValue(args, i, "--delimiter"));
        } else if (is("--encoding")) {
            const std::string value = optionValue(args, i, "--encoding");
            if (value == "utf-8") {
                options.encoding = OutputEncoding::Utf8;
            } else if (value == "cp932") {
                options.encoding = OutputEncoding::Cp932;
            } else {
                throw UsageError("unknown encoding '" + value + "' (utf-8 or cp932)");
            }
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
        if (noHeader && !column->number) throw UsageError("without a header, --column needs a number");
        // The records of a CSV input are CSV records again; a summary is a list unless asked otherwise.
        if (formatGiven && options.format == OutputFormat::List && !options.summary) {
            throw UsageError("--format list cannot show CSV records: --column writes CSV");
        }
        if (!formatGiven && !options.summary) options.format = OutputFormat::Csv;
        options.csv = CsvOptions{*column, !noHeader, delimiter};
    } else if (noHeader || delimiter) {
        throw UsageError(std::string(noHeader ? "--no-header" : "--delimiter") + " needs --column");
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

// The size of the pieces in which an input is read.  Every piece's records
// and messages are handed on once it is checked, so that what a run of the
// command writes, and in which order on its two streams, depends only on
// the pieces read, however many threads check them.
constexpr std::size_t kPieceSize = std::size_t{1} << 17;

using Encoding = textio::LineChunkReader::Encoding;

// Cuts an input of code page 932 or UTF-8 as it arrives into runs of whole
// lines, each checked on its own by a reader that knows the encoding: the
// lines that each piece completes, which are what one reader of the whole
// input hands on for that piece.  Without a byte-order mark the lines up to
// the first non-ASCII byte go as ASCII, and from that byte on the bytes wait
// until the encoding is judged, as one reader judges it.  Where that is not
// so (UTF-16, a line long enough for one reader to hand it on in pieces),
// the input goes on with one reader from the piece where it first happens.
class RunCutter {
public:
    explicit RunCutter(textio::UnmarkedReading unmarked) : unmarked_(unmarked) {}

    // Room for the next piece, after the bytes of the unended line.
    std::span<char> room() {
        held_ = bytes_.size();
        bytes_.resize(held_ + kPieceSize);
        return {bytes_.data() + held_, kPieceSize};
    }

    enum class Step { Run, Nothing, OneReader };
    // Takes the got bytes read into room().  Run: run() holds the lines
    // that they complete.  OneReader: rest() holds every byte not yet in a
    // run, for one reader made by reader() from here on.
    Step took(std::size_t got) {
        bytes_.resize(held_ + got);
        if (encoding_ == Encoding::Undecided) {
            const auto mark = textio::LineChunkReader::markOf(bytes_, false, unmarked_);
            if (!mark) return Step::Nothing;
            if (mark->encoding == Encoding::Utf16LE || mark->encoding == Encoding::Utf16BE)
                return Step::OneReader;
            encoding_ = mark->encoding;
            bytes_.erase(0, mark->size);
            held_ = 0;
        }
        // A CR that ended the last piece and an LF that begins this one are
        // one line end.
        if (skipLineFeed_ && bytes_.size() > held_) {
            skipLineFeed_ = false;
            if (bytes_[held_] == '\n') bytes_.erase(held_, 1);
        }
        // While the bytes wait to be judged, no line ends after the first
        // non-ASCII byte: the runs cut below are of ASCII lines.
        if (encoding_ == Encoding::Unmarked) judge(false);
        const std::size_t end = bytes_.find_last_of("\r\n");
        const std::size_t unended = end == std::string::npos ? bytes_.size() : bytes_.size() - end - 1;
        if (!textio::LineChunkReader::holdsWhole(encoding_, unended, classify::kMaxCheckedLength)) {
            return Step::OneReader;
        }
        if (end == std::string::npos || end < held_) return Step::Nothing;
        skipLineFeed_ = bytes_[end] == '\r' && end + 1 == bytes_.size();
        run_.assign(bytes_, end + 1);
        run_.swap(bytes_);
        run_.resize(end + 1);
        if (unjudgedFrom_) *unjudgedFrom_ -= end + 1;
        return Step::Run;
    }

    // The end of the input.  Run: run() holds its last, unended line.
    Step finish() {
        bytes_.resize(held_);
        if (encoding_ == Encoding::Undecided) return Step::OneReader;
        if (encoding_ == Encoding::Unmarked) judge(true);
        if (bytes_.empty()) return Step::Nothing;
        run_.swap(bytes_);
        bytes_.clear();
        return Step::Run;
    }

    Encoding encoding() const { return encoding_; }
    std::string& run() { return run_; }
    std::string_view rest() const { return bytes_; }
    textio::LineChunkReader reader(textio::Cp932Codec& codec) const {
        return encoding_ == Encoding::Undecided
                   ? textio::LineChunkReader(codec, classify::kMaxCheckedLength, unmarked_)
                   : textio::LineChunkReader(codec, classify::kMaxCheckedLength, encoding_);
    }

private:
    // Judges the encoding of an unmarked input once the bytes in hand from
    // its first non-ASCII byte on allow it.
    void judge(bool atEnd) {
        std::size_t searchFrom = held_;
        if (!unjudgedFrom_) {
            const std::size_t first =
                held_ + textio::LineChunkReader::firstNonAscii(std::string_view(bytes_).substr(held_));
            if (first == bytes_.size()) return;
            unjudgedFrom_ = first;
            searchFrom = first;
        }
        const std::string_view held = std::string_view(bytes_).substr(*unjudgedFrom_);
        const bool lineEnded = bytes_.find_first_of("\r\n", searchFrom) != std::string::npos;
        const auto judged =
            textio::LineChunkReader::judgeUnmarked(held, lineEnded, atEnd, classify::kMaxCheckedLength);
        if (!judged) return;
        encoding_ = *judged;
        unjudgedFrom_.reset();
    }

    textio::UnmarkedReading unmarked_;
    Encoding encoding_ = Encoding::Undecided;
    std::optional<std::size_t> unjudgedFrom_;  // the first non-ASCII byte, while it waits to be judged
    std::string bytes_;                        // the unended line, then what was read after it
    std::size_t held_ = 0;
    bool skipLineFeed_ = false;
    std::string run_;
};

// Workers for CSV records where the line mode has lineWorkers: a record
// costs several times a line (decoding, fields, writing them again), so the
// writes stop being the limit only with more of them, up to the cores left
// beside the threads that read and write.
unsigned csvWorkers(unsigned lineWorkers) {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::max(lineWorkers, std::min(cores > 2 ? cores - 2 : 0U, 10U));
}

class CheckRun {
public:
    CheckRun(const Options& options, const CommandStreams& streams)
        : options_{options.encoding, options.format, options.lenient},
          unmarked_(options.unmarked),
          streams_(streams),
          checker_(options_, streams.out, streams.err,
                   options.csv || options.summary ? CsvHeader::Without : CsvHeader::With) {
        if (options.summary) {
            summary_.emplace();
            checker_.countInto(&*summary_);
        }
        if (options.csv) {
            csv_.emplace(options_, *options.csv, streams.out, checker_.diagnostics(), checker_.codec(),
                         summary_ ? &*summary_ : nullptr);
            delimiter_ = options.csv->delimiter;
            csvOptions_ = options.csv;
        }
    }

    // The CSV header goes out before anything else.
    void start() { checker_.handOn(); }

    // A CSV input's header did not name the column: nothing more is read.
    bool stopped() const { return stopped_; }

    void checkInput(const std::string& name) {
        if (name == kStandardInput) {
            checkSource(name, streams_.in, streams_.inIdentity);
            return;
        }
        try {
            textio::InputFile file =
                textio::InputFile::open(pathFromUtf8(name), textio::InputFile::Accept::AnyReadable);
            checkSource(name, file, file.identity());
        } catch (const textio::ReadFailure& failure) {
            checker_.say(name, failure.what());
            checker_.handOn();
        }
    }

    int finish() {
        checker_.handOn();
        if (summary_ && !stopped_) {
            writeRecordBytes(streams_.out,
                             summary_->render(options_.format, options_.encoding, checker_.codec()));
        }
        return checker_.takeStatus();
    }

    void reportOutputFailure(std::string_view what) { checker_.say("standard output", what); }

    // Hands on what was checked before memory ran out.
    void flushAfterOutOfMemory() noexcept {
        if (csv_) csv_->flushAfterOutOfMemory();
        checker_.flushAfterOutOfMemory();
    }

private:
    void checkSource(const std::string& name, textio::ByteSource& source,
                     const std::optional<textio::FileIdentity>& identity) {
        // Reading the file that the records go to would never end.
        if (identity && identity == streams_.outputIdentity) {
            checker_.say(name, "input file is output file");
            checker_.handOn();
            return;
        }
        checker_.startInput(name, 0);
        try {
            if (csv_) {
                readCsv(name, source);
            } else if (source.isTerminal() || summary_ || !readInRuns(name, source)) {
                textio::LineChunkReader reader(checker_.codec(), classify::kMaxCheckedLength, unmarked_);
                readWithOneReader(source, reader);
            }
        } catch (const textio::ReadFailure& failure) {
            // The unended last piece may be cut short: it is not checked.
            checker_.endUnfinishedLine();
            checker_.say(name, failure.what());
        } catch (const CsvHeaderFailure& failure) {
            checker_.say(name, failure.what());
            stopped_ = true;
        }
        checker_.handOn();
    }

    void readCsv(const std::string& name, textio::ByteSource& source) {
        csv_->startInput(name);
        try {
            if (source.isTerminal() || !readCsvInRuns(name, source)) {
                textio::LineChunkReader lines(checker_.codec(), classify::kMaxCheckedLength, unmarked_);
                readCsvWithOneReader(source, lines, 0, {});
            }
        } catch (...) {
            csv_->handOn();
            checker_.raiseStatus(csv_->takeStatus());
            throw;
        }
        csv_->handOn();
        checker_.raiseStatus(csv_->takeStatus());
    }

    // One reader reads the records, as they come, and hands on what is
    // checked before it waits for more input and after every piece; its
    // first line is the input's line linesBefore + 1, and it starts with
    // the bytes given.
    void readCsvWithOneReader(textio::ByteSource& source, textio::LineChunkReader& lines,
                              std::size_t linesBefore, std::string_view given, bool atEnd = false) {
        lines.reportLineEnds();
        textio::CsvReader records(lines, delimiter_, *csv_, classify::kMaxCheckedLength, linesBefore);
        const auto handOn = [this] { csv_->handOn(); };
        try {
            lines.feed(given, records);
            if (atEnd) {
                lines.finish(records);
            } else {
                textio::readLines(source, lines, records, handOn, handOn, kPieceSize);
            }
            records.finish();
        } catch (const textio::ReadFailure&) {
            records.abandon();
            throw;
        }
    }

    // The workers for CSV records, made at the first input that they read;
    // where they cannot be made, one thread goes on alone, as for lines.
    bool haveCsvPool() {
        if (csvPool_ || threadsUnavailable_ || streams_.checkThreads == 0) return csvPool_.has_value();
        try {
            csvPool_.emplace(csvWorkers(streams_.checkThreads), options_, *csvOptions_, summary_.has_value());
        } catch (const std::system_error&) {
            threadsUnavailable_ = true;
        } catch (const std::bad_alloc&) {
            threadsUnavailable_ = true;
        }
        return csvPool_.has_value();
    }

    // One thread reads the input and cuts it into runs of whole records;
    // the first run, which holds the header, it checks itself, the others
    // go to the workers, and this thread hands on every run's output in
    // turn.  What is checked goes out before the reading waits for input.
    // False, with nothing read, where there are no workers or the thread
    // that reads cannot be made.
    bool readCsvInRuns(const std::string& name, textio::ByteSource& source) {
        if (!haveCsvPool()) return false;
        csvPool_->startInput();
        CsvRunCutter cutter(unmarked_, delimiter_, kPieceSize);
        std::size_t lines = 0;  // of the runs given
        bool atEnd = false;
        bool oneReaderFromHere = false;
        std::exception_ptr readFailure;
        const auto readAndCut = [&] {
            try {
                bool first = true;
                while (!atEnd) {
                    if (source.wouldWait() && !csvPool_->waitUntilTaken()) break;
                    const std::size_t got = source.read(cutter.room());
                    atEnd = got == 0;
                    const CsvRunCutter::Step step = atEnd ? cutter.finish() : cutter.took(got);
                    if (step == CsvRunCutter::Step::OneReader) {
                        oneReaderFromHere = true;
                        break;
                    }
                    if (step != CsvRunCutter::Step::Run) continue;
                    std::string& run = cutter.run();
                    const std::size_t runLines = textio::countLineEnds(run);
                    if (first) {  // nothing else is written until it is
                        first = false;
                        textio::LineChunkReader reader(checker_.codec(), classify::kMaxCheckedLength,
                                                       cutter.encoding());
                        readCsvWithOneReader(source, reader, 0, run, true);
                        csv_->handOn();
                    } else if (!csvPool_->give(std::move(run), cutter.encoding(), lines, csv_->columnIndex(),
                                               name)) {
                        break;
                    }
                    lines += runLines;
                }
            } catch (...) {  // said once the records before are out
                readFailure = std::current_exception();
            }
            csvPool_->endOfInput();
        };
        std::thread reading;
        try {
            reading = std::thread(readAndCut);
        } catch (const std::system_error&) {
            csvPool_.reset();
            threadsUnavailable_ = true;
            return false;
        }
        try {
            while (std::optional<CsvRunOutput> output = csvPool_->take()) handOnRun(*output);
        } catch (...) {
            csvPool_->stopTaking();
            reading.join();
            throw;
        }
        reading.join();
        if (readFailure) std::rethrow_exception(readFailure);
        if (oneReaderFromHere) {
            textio::LineChunkReader reader = cutter.reader(checker_.codec());
            readCsvWithOneReader(source, reader, lines, cutter.rest(), atEnd);
        }
        return true;
    }

    void handOnRun(const CsvRunOutput& output) {
        checker_.diagnostics().flush();
        if (!output.messages.empty()) {
            streams_.err.write(output.messages.data(), static_cast<std::streamsize>(output.messages.size()));
            streams_.err.flush();
        }
        writeRecordBytes(streams_.out, output.records);
        checker_.raiseStatus(output.status);
        if (summary_) summary_->add(output.summary);
        if (output.outOfMemory) throw std::bad_alloc();
    }

    // Whatever is answered goes out before the command waits for more
    // input, so that each line typed is answered at once; and at the end of
    // every piece.
    void readWithOneReader(textio::ByteSource& source, textio::LineChunkReader& reader) {
        const auto handOn = [this] { checker_.handOn(); };
        textio::readLines(source, reader, checker_, handOn, handOn, kPieceSize);
    }

    // The worker threads, made at the first input that they read.  Where
    // they cannot be made (a limit on processes or on address space) the
    // command goes on with this thread alone, which writes the same bytes.
    bool havePool() {
        if (pool_ || threadsUnavailable_ || streams_.checkThreads == 0) return pool_.has_value();
        try {
            pool_.emplace(streams_.checkThreads, options_, streams_.out, streams_.err);
        } catch (const std::system_error&) {
            threadsUnavailable_ = true;
        } catch (const std::bad_alloc&) {  // the workers' own buffers
            threadsUnavailable_ = true;
        }
        return pool_.has_value();
    }

    // One thread reads and cuts the input while this one hands on what the
    // workers checked, so that reading and writing go on at once.  False,
    // with nothing read, where there are no workers or the thread that
    // reads cannot be made.
    bool readInRuns(const std::string& name, textio::ByteSource& source) {
        if (!havePool()) return false;
        pool_->startInput(name);
        RunCutter cutter(unmarked_);
        bool oneReaderFromHere = false;
        bool atEnd = false;
        std::exception_ptr readFailure;
        const auto readAndCut = [&] {
            try {
                for (;;) {
                    // Whatever is answered goes out before a wait for input.
                    if (source.wouldWait() && !pool_->waitUntilHandedOn()) break;
                    const std::size_t got = source.read(cutter.room());
                    atEnd = got == 0;
                    const RunCutter::Step step = atEnd ? cutter.finish() : cutter.took(got);
                    if (step == RunCutter::Step::Run &&
                        !pool_->give(std::move(cutter.run()), cutter.encoding(), atEnd))
                        break;
                    oneReaderFromHere = step == RunCutter::Step::OneReader;
                    if (oneReaderFromHere || atEnd) break;
                }
            } catch (...) {  // a read failure, or memory ran out: said once the lines before are out
                readFailure = std::current_exception();
            }
            pool_->endOfInput();
        };
        std::thread reading;
        try {
            reading = std::thread(readAndCut);
        } catch (const std::system_error&) {
            pool_.reset();
            threadsUnavailable_ = true;
            return false;
        }
        try {
            pool_->handOnUntilEnd();
        } catch (...) {
            reading.join();
            throw;
        }
        reading.join();
        checker_.raiseStatus(pool_->takeStatus());
        if (readFailure) std::rethrow_exception(readFailure);
        if (oneReaderFromHere) {
            // From here one reader goes on, after the lines before.
            checker_.startInput(name, pool_->linesHandedOn());
            textio::LineChunkReader reader = cutter.reader(checker_.codec());
            reader.feed(cutter.rest(), checker_);
            checker_.handOn();
            if (atEnd) {
                reader.finish(checker_);
            } else {
                readWithOneReader(source, reader);
            }
        }
        return true;
    }

    CheckOptions options_;
    textio::UnmarkedReading unmarked_;
    const CommandStreams& streams_;
    LineChecker checker_;
    std::optional<AnswerSummary> summary_;
    std::optional<CsvChecker> csv_;
    std::optional<char16_t> delimiter_;
    std::optional<CsvOptions> csvOptions_;
    std::optional<CsvRunPool> csvPool_;
    bool stopped_ = false;
    std::optional<RunPool> pool_;
    bool threadsUnavailable_ = false;
};

int runCommand(const std::vector<std::string>& args, const CommandStreams& streams) {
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
        run->start();
        for (const auto& name : options.files) {
            run->checkInput(name);
            if (run->stopped()) break;
        }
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

}  // namespace

int runCheckCommand(const std::vector<std::string>& args, const CommandStreams& streams) {
    const int status = runCommand(args, streams);
    // A message that could not be written fails the run, as it does for
    // coreutils' streams; there is nowhere left to say so.
    streams.err.flush();
    return streams.err ? status : std::max(status, 2);
}

OutputEncoding outputEncodingOf(const std::vector<std::string>& args) {
    try {
        return parseOptions(args).encoding;
    } catch (const UsageError&) {
        return OutputEncoding::Utf8;
    }
}

unsigned defaultCheckThreads() {
    // The thread that reads and writes needs about a core of its own; past
    // a handful of checking threads the writes are the limit.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(cores > 1 ? cores - 1 : 0U, 6U);
}

int runCheckCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
    textio::StreamSource source(in);
    return runCheckCommand(args, CommandStreams{source, out, out, err});
}

}  // namespace numvora::cli
