// CSV input checked on worker threads: the input, as it arrives, is cut
// into runs of whole records, each checked by a worker with a CsvChecker of
// its own, and their records and messages are handed on in input order, the
// messages of each run before its records: the same bytes as one checker
// that checks the runs one after the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "cli/answer_summary.h"
#include "cli/csv_checker.h"
#include "textio/line_reader.h"

namespace numvora::cli {

// Cuts code page 932 or UTF-8 input into runs of whole records.  A record
// ends at a CR or LF outside quotes; quotes are told as the CSV reader
// tells them (one opens a quoted field only at the start of a field, a
// doubled one inside is text), and every byte that matters to that is
// ASCII, never part of a longer character in either encoding.  Where a run
// cannot be cut so (UTF-16, a record too long to hold), the input goes on
// with one reader from there.
class CsvRunCutter {
public:
    using Encoding = textio::LineChunkReader::Encoding;
    CsvRunCutter(textio::UnmarkedReading unmarked, std::optional<char16_t> delimiter, std::size_t pieceSize);

    std::span<char> room();
    enum class Step { Run, Nothing, OneReader };
    // Takes the got bytes read into room().  Run: run() holds the records
    // that they complete.  OneReader: rest() holds every byte not yet in a
    // run, for one reader made by reader() from here on.
    Step took(std::size_t got);
    // The end of the input.  Run: run() holds its last, unended record.
    Step finish();

    Encoding encoding() const { return encoding_; }
    std::string& run() { return run_; }
    std::string_view rest() const { return bytes_; }
    textio::LineChunkReader reader(textio::Cp932Codec& codec) const;

private:
    void judge(bool atEnd);
    void scan(std::size_t end);

    textio::UnmarkedReading unmarked_;
    char delimiter_;
    std::size_t pieceSize_;
    Encoding encoding_ = Encoding::Undecided;
    std::optional<std::size_t> unjudgedFrom_;  // the first non-ASCII byte, while it waits to be judged
    std::string bytes_;                        // the unended record, then what was read after it
    std::size_t held_ = 0;
    std::size_t scanned_ = 0;                // bytes_ read for quotes and record ends so far
    std::optional<std::size_t> recordsEnd_;  // after the last record end scanned
    bool quoted_ = false;
    bool quoteInQuoted_ = false;  // the last byte scanned is a quote inside quotes
    bool skipLineFeed_ = false;
    std::string run_;
};

// What a worker made of one run.
struct CsvRunOutput {
    std::string records;
    std::string messages;
    int status = 0;
    AnswerSummary summary;
    bool outOfMemory = false;
};

class CsvRunPool {
public:
    // Each worker's checker checks the column columnIndex of records that
    // follow a header already read.
    CsvRunPool(unsigned workers, const CheckOptions& options, const CsvOptions& csv, bool summary);
    CsvRunPool(const CsvRunPool&) = delete;
    CsvRunPool& operator=(const CsvRunPool&) = delete;
    ~CsvRunPool();

    using Encoding = textio::LineChunkReader::Encoding;

    // The runs that follow are of a new input.
    void startInput();

    // What the thread that reads calls, while another takes the output:
    // Checks the run, whose first line is linesBefore + 1, of the input
    // name; waits while as many runs are given and not yet taken as keep
    // the workers busy.  False once the taking has stopped.
    bool give(std::string run, Encoding encoding, std::size_t linesBefore, std::size_t columnIndex,
              const std::string& name);
    // Waits until every run given is taken; false once the taking has
    // stopped.
    bool waitUntilTaken();
    // No more runs come for this input.
    void endOfInput();

    // The output of the oldest run given, waiting for it; nothing once the
    // input has ended and every run is taken.
    std::optional<CsvRunOutput> take();
    // The output is not taken any more: give returns false.
    void stopTaking();

private:
    struct Worker;
    struct Task;
    void work(Worker& worker);
    void stop();

    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;                            // guards what follows
    std::condition_variable queued_;              // for the workers
    std::condition_variable moved_;               // for the threads that give and take
    std::deque<std::shared_ptr<Task>> queue_;     // not yet taken by a worker
    std::deque<std::shared_ptr<Task>> inFlight_;  // given, not yet taken, oldest first
    bool stopping_ = false;
    bool takingStopped_ = false;
    bool inputEnded_ = false;
};

}  // namespace numvora::cli
