#include "cli/check_session.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "classify/check.h"
#include "cli/csv_input_form.h"
#include "cli/record_writer.h"
#include "cli/thread_join.h"
#include "cli/usable_cores.h"
#include "textio/block_cutter.h"
#include "textio/csv_reader.h"
#include "textio/input_file.h"

namespace numvora::cli {
namespace {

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
// and messages are written once it is checked, so that what the command
// writes, and in which order on its two streams, depends only on
// the pieces read, however many threads check them.
constexpr std::size_t kPieceSize = std::size_t{1} << 17;

// What is said once for an input some of whose lines were read in the
// encoding other than its own, at the first of them.
std::string otherReadingsMessage(const textio::OtherReadings& readings) {
    std::string message =
        readings.encoding == textio::LineEncoding::Cp932 ? "read as code page 932" : "read as UTF-8";
    if (readings.lines > 1) message += " (" + std::to_string(readings.lines) + " lines in all)";
    return message;
}

// Workers for CSV records where the line mode has lineWorkers: a record
// costs several times a line (its fields split and written again), while
// cutting blocks and writing them costs little, so there is a worker for
// each core the command may run on, up to 10.
unsigned csvWorkers(unsigned lineWorkers) {
    const unsigned cores = usableCores();
    return std::max(lineWorkers, std::min(cores, 10U));
}

}  // namespace

CheckSession::CheckSession(const CommandOptions& options, const CommandStreams& streams)
    : options_{options.encoding, options.format, options.lenient},
      unmarked_(options.unmarked),
      streams_(streams),
      checker_(options_, streams.out, streams.err,
               options.csv || options.summary ? CsvHeader::Without : CsvHeader::With),
      csvRecords_(&streams.out) {
    // A terminal shows text, in --encoding's form (UTF-8 by default).
    if (options.encodingGiven || streams.outputIsTerminal) fixedEncoding_ = options.encoding;
    if (options.summary) {
        summary_.emplace();
        checker_.countInto(&*summary_);
    }
    if (options.csv) {
        csv_.emplace(options_, *options.csv, streams.out, checker_.diagnostics(), checker_.codec(),
                     summary_ ? &*summary_ : nullptr);
        delimiter_ = options.csv->delimiter;
        csvOptions_ = options.csv;
        roundTrip_.emplace(checker_.codec());
    }
}

void CheckSession::checkInput(const std::string& name) {
    if (name == kStandardInput) {
        checkSource(name, streams_.in, streams_.inIdentity);
        return;
    }
    try {
        textio::InputFile file =
            textio::InputFile::open(pathFromUtf8(name), textio::InputFile::Accept::AnyReadable);
        checkSource(name, file, file.identity());
    } catch (const textio::ReadFailure& failure) {
        checker_.report(name, failure.what());
        checker_.flush();
    }
}

int CheckSession::finish() {
    handOnLinesHeader();
    checker_.flush();
    if (summary_ && !stopped_) {
        writeRecordBytes(streams_.out,
                         summary_->render(options_.format, options_.encoding, checker_.codec()));
    }
    return checker_.takeStatus();
}

void CheckSession::flushAfterFailure() noexcept {
    if (csv_) static_cast<void>(csv_->flushAfterFailure());
    static_cast<void>(checker_.flushAfterFailure());
}

void CheckSession::checkSource(const std::string& name, textio::ByteSource& input,
                               const std::optional<textio::FileIdentity>& identity) {
    // Reading the file that the records go to would never end.
    if (identity && identity == streams_.outputIdentity) {
        checker_.report(name, "input file is output file");
        checker_.flush();
        return;
    }
    // A marked encoding's mark goes out before anything about an input that
    // is read (an empty output), so that "> all.txt 2>&1" starts with it too.
    writeRecordBytes(streams_.out, {});
    checker_.startInput(name, 0);
    textio::HeadKeepingSource source(input);  // an address book is told by its first bytes
    try {
        if (source.startsVcard()) {
            readVcard(name, source);
        } else if (handOnLinesHeader(), csv_) {
            readCsv(name, source);
        } else if (source.isTerminal() || summary_ || !readLinesInBlocks(name, source)) {
            textio::LineChunkReader reader(checker_.codec(), classify::kMaxCheckedLength, unmarked_);
            readWithOneReader(source, reader, 0);
        }
    } catch (const textio::ReadFailure& failure) {
        // The unended last piece may be cut short: it is not checked.
        checker_.endUnfinishedLine();
        checker_.report(name, failure.what());
    } catch (const CsvHeaderFailure& failure) {
        checker_.report(name, failure.what());
        stopped_ = true;
    } catch (const CsvHeaderMismatch& mismatch) {
        checker_.report(name, mismatch.what());
    }
    // The exit status stays as the lines left it: each was read whole.
    if (otherReadings_.lines > 0)
        checker_.diagnostics().reportAtLine(name, otherReadings_.firstLine,
                                            otherReadingsMessage(otherReadings_));
    otherReadings_ = {};
    checker_.flush();
}

// The first input that holds anything gives the form of every record
// written: its head is read before any of its records is written, and
// read again as the start of the input.
void CheckSession::readCsv(const std::string& name, textio::ByteSource& source) {
    if (csvFormTaken_ || summary_) {
        readCsvRecords(name, source);
        return;
    }
    CsvHead head = readCsvHead(source, {delimiter_, unmarked_, fixedEncoding_}, checker_.codec());
    if (!head.bytes.empty()) takeCsvForm(head.form);
    HeadThenRest input(head, source);
    readCsvRecords(name, input);
}

void CheckSession::takeCsvForm(const CsvForm& form) {
    csvFormTaken_ = true;
    csvOptions_->output = form;
    if (!fixedEncoding_ && !byteOrderMarkOf(form.encoding).empty()) {
        formBuffer_.emplace(streams_.out, form.encoding);
        formStream_.emplace(&*formBuffer_);
        csvRecords_ = &*formStream_;
        writeRecordBytes(*csvRecords_, {});  // the mark, before any message about the input
    }
    csv_.emplace(options_, *csvOptions_, *csvRecords_, checker_.diagnostics(), checker_.codec(), nullptr);
    csvPool_.reset();  // its checkers write the form they were made with
}

void CheckSession::readCsvRecords(const std::string& name, textio::ByteSource& source) {
    csv_->startInput(name);
    try {
        if (source.isTerminal() || !readCsvInBlocks(name, source)) {
            textio::LineChunkReader lines(checker_.codec(), classify::kMaxCheckedLength, unmarked_);
            readCsvWithOneReader(source, lines, 0, {});
        }
    } catch (...) {
        csv_->endInput();
        csv_->flush();
        checker_.raiseStatus(csv_->takeStatus());
        throw;
    }
    csv_->endInput();
    csv_->flush();
    checker_.raiseStatus(csv_->takeStatus());
}

// An address book is read whole, in any mode, and gets CSV records of its
// own.
// The header goes out before anything else of the lines: the checking
// threads write their records straight to the output.
void CheckSession::handOnLinesHeader() {
    if (headerHandled_) return;
    headerHandled_ = true;
    checker_.flush();
}

void CheckSession::readVcard(const std::string& name, textio::HeadKeepingSource& source) {
    // An address book has a header of its own.
    if (!headerHandled_) {
        checker_.dropUnwrittenHeader();
        headerHandled_ = true;
    }
    if (!vcard_) {
        vcard_.emplace(options_, streams_.out, checker_.diagnostics(), checker_.codec(),
                       summary_ ? &*summary_ : nullptr);
    }
    vcard_->check(name, source);
    checker_.raiseStatus(vcard_->takeStatus());
}

// One reader reads the records, as they come, and writes what is
// checked before it waits for more input and after every piece; its
// first line is the input's line linesBefore + 1, and it starts with
// the bytes given.
void CheckSession::readCsvWithOneReader(textio::ByteSource& source, textio::LineChunkReader& lines,
                                        std::size_t linesBefore, std::string_view given, bool atEnd) {
    lines.reportLineEnds();
    lines.keepBytes(*roundTrip_);
    textio::CsvReader records(lines, delimiter_, *csv_, classify::kMaxCheckedLength, linesBefore);
    const auto flush = [this] { csv_->flush(); };
    try {
        lines.feed(given, records);
        if (atEnd) {
            lines.finish(records);
        } else {
            if (source.wouldWait()) flush();
            textio::readLines(source, lines, records, flush, kPieceSize);
        }
        records.finish();
    } catch (const textio::ReadFailure&) {
        records.abandon();
        otherReadings_.add(lines.otherReadings(), linesBefore);
        throw;
    }
    otherReadings_.add(lines.otherReadings(), linesBefore);
}

// The worker threads, made at the first input that they read.  Where
// they cannot be made (a limit on processes or on address space) the
// command goes on with this thread alone, which writes the same bytes.
template <class Job, class... JobArguments>
bool CheckSession::havePool(std::optional<OrderedBlockPool<Job>>& pool, unsigned workers,
                            std::ostream& records, const JobArguments&... jobArguments) {
    if (pool || threadsUnavailable_ || streams_.checkThreads == 0) return pool.has_value();
    try {
        pool.emplace(workers, records, streams_.err, streams_.beforeEachBlock, jobArguments...);
    } catch (const std::system_error&) {
        threadsUnavailable_ = true;
    } catch (const std::bad_alloc&) {  // the workers' own buffers
        threadsUnavailable_ = true;
    }
    return pool.has_value();
}

// One thread reads and cuts the input while this one writes what the
// workers checked, so that reading and writing go on at once; each block is
// checked with input, or, where input is not given, the first by
// checkFirstBlock on the thread that reads, which gives the input that the
// others are checked with.  Nothing, with nothing read, where the thread
// that reads cannot be made; the pool is then let go, and one thread goes
// on alone.
template <class Job>
std::optional<CheckSession::BlocksRead> CheckSession::readInBlocks(
    std::optional<OrderedBlockPool<Job>>& pool, textio::ByteSource& source, textio::BlockCutter& cutter,
    std::shared_ptr<const typename Job::Input> input, const FirstBlockCheck<Job>& checkFirstBlock) {
    pool->startInput();
    BlocksRead read;
    std::exception_ptr readFailure;
    const auto readAndCut = [&] {
        try {
            while (!read.atEnd) {
                // Whatever is answered goes out before a wait for input.
                if (source.wouldWait() && !pool->waitUntilWritten()) break;
                const std::size_t got = source.read(cutter.prepare());
                read.atEnd = got == 0;
                const textio::BlockCutter::Step step = read.atEnd ? cutter.finish() : cutter.commit(got);
                if (step == textio::BlockCutter::Step::OneReader) {
                    read.oneReaderFromHere = true;
                    break;
                }
                if (step != textio::BlockCutter::Step::Block) continue;
                if (!input) {  // nothing else is written until it is
                    input = checkFirstBlock(cutter.block(), cutter.reading());
                    pool->skipLines(textio::countLineEnds(cutter.block()));
                } else if (!pool->submit(input, std::move(cutter.block()), cutter.reading(), read.atEnd)) {
                    break;
                }
            }
        } catch (...) {  // a read failure, or memory ran out: said once the lines before are out
            readFailure = std::current_exception();
        }
        pool->endOfInput();
    };
    std::thread reading;
    try {
        reading = std::thread(readAndCut);
    } catch (const std::system_error&) {
        pool.reset();
        threadsUnavailable_ = true;
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        pool.reset();
        threadsUnavailable_ = true;
        return std::nullopt;
    }
    try {
        pool->writeUntilEnd();
    } catch (...) {
        joinThread(reading);
        addFindings(pool->takeFindings());
        throw;
    }
    joinThread(reading);
    addFindings(pool->takeFindings());
    if (readFailure) std::rethrow_exception(readFailure);
    return read;
}

// The first block of a CSV input, which holds its header, is checked on
// the thread that reads before any other is cut, with the checker that
// writes the header: the others are checked after it, with the column it
// placed.  The records after a record too long for a block are read by one
// reader, after the lines of the blocks.
bool CheckSession::readCsvInBlocks(const std::string& name, textio::ByteSource& source) {
    if (!havePool(csvPool_, csvWorkers(streams_.checkThreads), *csvRecords_, options_, *csvOptions_,
                  *roundTrip_, summary_.has_value()))
        return false;
    textio::BlockCutter cutter = textio::BlockCutter::ofCsvRecords(
        unmarked_, static_cast<char>(delimiter_.value_or(u',')), classify::kMaxCheckedLength, kPieceSize);
    const auto checkHeader = [&](const std::string& block, textio::LineChunkReader::Reading reading) {
        textio::LineChunkReader reader(checker_.codec(), classify::kMaxCheckedLength, reading);
        readCsvWithOneReader(source, reader, 0, block, true);
        csv_->flush();
        return std::make_shared<const CsvBlockJob::Input>(CsvBlockJob::Input{name, csv_->columns()});
    };
    const std::optional<BlocksRead> read =
        readInBlocks<CsvBlockJob>(csvPool_, source, cutter, {}, checkHeader);
    if (!read) return false;
    if (read->oneReaderFromHere) {
        textio::LineChunkReader reader = cutter.reader(checker_.codec());
        readCsvWithOneReader(source, reader, csvPool_->linesWritten(), cutter.rest(), read->atEnd);
    }
    return true;
}

void CheckSession::addFindings(const CsvBlockJob::Findings& findings) {
    checker_.raiseStatus(findings.status);
    csv_->addLongerRecords(findings.longer);
    otherReadings_.add(findings.otherReadings, 0);
    if (summary_) summary_->add(findings.summary);
}

// Whatever is answered goes out before the command waits for more
// input, so that each line typed is answered at once; and at the end of
// every piece.
void CheckSession::readWithOneReader(textio::ByteSource& source, textio::LineChunkReader& reader,
                                     std::size_t linesBefore) {
    const auto flush = [this] { checker_.flush(); };
    if (source.wouldWait()) flush();
    try {
        textio::readLines(source, reader, checker_, flush, kPieceSize);
    } catch (const textio::ReadFailure&) {
        otherReadings_.add(reader.otherReadings(), linesBefore);
        throw;
    }
    otherReadings_.add(reader.otherReadings(), linesBefore);
}

bool CheckSession::readLinesInBlocks(const std::string& name, textio::ByteSource& source) {
    if (!havePool(linePool_, streams_.checkThreads, streams_.out, options_)) return false;
    textio::BlockCutter cutter =
        textio::BlockCutter::ofLines(unmarked_, classify::kMaxCheckedLength, kPieceSize);
    const std::optional<BlocksRead> read = readInBlocks(
        linePool_, source, cutter, std::make_shared<const LineBlockJob::Input>(LineBlockJob::Input{name}));
    if (!read) return false;
    if (read->oneReaderFromHere) {
        // From here one reader goes on, after the lines before.
        const std::size_t linesBefore = linePool_->linesWritten();
        checker_.startInput(name, linesBefore);
        textio::LineChunkReader reader = cutter.reader(checker_.codec());
        reader.feed(cutter.rest(), checker_);
        checker_.flush();
        if (read->atEnd) {
            reader.finish(checker_);
            otherReadings_.add(reader.otherReadings(), linesBefore);
        } else {
            readWithOneReader(source, reader, linesBefore);
        }
    }
    return true;
}

void CheckSession::addFindings(const LineBlockJob::Findings& findings) {
    checker_.raiseStatus(findings.status);
    otherReadings_.add(findings.otherReadings, 0);
}

}  // namespace numvora::cli
