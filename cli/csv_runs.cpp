/*
 * Cuts CSV input into runs of whole records and has worker threads check them, with results handed
 * on in input order. The reading side calls room() and then took() on the cutter for each piece,
 * and room() and then finish() at the end. give() puts a run both in queue_, where any worker may
 * pick it up, and in inFlight_, whose order take() follows; the run's output passes through the
 * task's future. One mutex guards both queues and the flags, while the checking itself runs
 * outside it.
 */
#include "cli/csv_runs.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <future>
#include <sstream>
#include <utility>

#include "classify/check.h"
#include "textio/csv_reader.h"

namespace numvora::cli {
namespace {

// A record held longer than this many bytes goes on with one reader, which
// hands it on in parts: no run holds more than a piece and this.
constexpr std::size_t kHeldRecordLimit = 4 * classify::kMaxCheckedLength;
// Runs given and not yet taken, for each worker: enough to keep every worker
// busy while the oldest is handed on.
constexpr std::size_t kRunsInFlightPerWorker = 2;

// The first of bytes[i, end) that is a quote, a CR or an LF, or end: eight
// bytes at a time, a byte equal to one of them being a zero byte after the
// exclusive or (exact for the lowest such byte).
std::size_t nextSpecial(const char* bytes, std::size_t i, std::size_t end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    // Subtracting 1 from a zero byte sets its high bit, and & ~x drops bytes whose high bit was
    // set before. The borrow can wrongly mark a 01 byte just above a zero one, so only the lowest
    // mark counts.
    const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    // Only in little-endian order is the lowest marked byte also the first in memory; other
    // machines use the loop below alone.
    if constexpr (std::endian::native == std::endian::little) {
        while (i + 8 <= end) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            const std::uint64_t found = zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\r')) |
                                        zeroBytes(word ^ (kOnes * '\n'));
            // A match in the third byte has its lowest mark at bit 23, and 23 / 8 = 2 gives i + 2.
            if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            i += 8;
        }
    }
    while (i < end && bytes[i] != '"' && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    return i;
}

}  // namespace

// scan() compares the delimiter with single bytes, so it has to be an ASCII character.
CsvRunCutter::CsvRunCutter(textio::UnmarkedReading unmarked, std::optional<char16_t> delimiter,
                           std::size_t pieceSize)
    : unmarked_(unmarked), delimiter_(static_cast<char>(delimiter.value_or(u','))), pieceSize_(pieceSize) {}

// held_ marks where the new piece begins. took() cuts off what was not filled, and finish() drops
// the whole piece, so finish() has to follow a room() and not a took(), or it would drop bytes
// already read.
std::span<char> CsvRunCutter::room() {
    held_ = bytes_.size();
    bytes_.resize(held_ + pieceSize_);
    return {bytes_.data() + held_, pieceSize_};
}

CsvRunCutter::Step CsvRunCutter::took(std::size_t got) {
    bytes_.resize(held_ + got);
    if (encoding_ == Encoding::Undecided) {
        const auto mark = textio::LineChunkReader::markOf(bytes_, false, unmarked_);
        if (!mark) return Step::Nothing;
        // encoding_ stays Undecided and the mark stays in bytes_, so the reader made by reader()
        // finds the encoding again from rest().
        if (mark->encoding == Encoding::Utf16LE || mark->encoding == Encoding::Utf16BE)
            return Step::OneReader;
        encoding_ = mark->encoding;
        bytes_.erase(0, mark->size);
        // With the mark gone, everything left counts as new to judge().
        held_ = 0;
    }
    // A CR that ended the last run and an LF that begins this piece are one
    // line end.
    if (skipLineFeed_ && bytes_.size() > held_) {
        skipLineFeed_ = false;
        if (bytes_[held_] == '\n') bytes_.erase(held_, 1);
    }
    // While the bytes wait to be judged, runs end before the first
    // non-ASCII byte.
    if (encoding_ == Encoding::Unmarked) judge(false);
    scan(unjudgedFrom_ ? *unjudgedFrom_ : bytes_.size());
    // This measures the unended record alone. It comes before the cut, so complete records found
    // in the same call also stay in rest() for the one reader.
    if (bytes_.size() - recordsEnd_.value_or(0) > kHeldRecordLimit) return Step::OneReader;
    if (!recordsEnd_) return Step::Nothing;
    const std::size_t end = *recordsEnd_;
    recordsEnd_.reset();
    skipLineFeed_ = bytes_[end - 1] == '\r' && end == bytes_.size();
    // Only the tail is copied. With "a\nb\nc" and end 4, run_ takes "c", the swap leaves it in
    // bytes_, and run_ is cut to "a\nb\n". scanned_ drops from 5 to 1, so the tail is not scanned
    // twice and the quote state still fits it.
    run_.assign(bytes_, end);
    run_.swap(bytes_);
    run_.resize(end);
    scanned_ -= end;
    if (unjudgedFrom_) *unjudgedFrom_ -= end;
    return Step::Run;
}

// Does not scan: bytes that were waiting to be judged can hold several records, which the worker's
// reader separates. A quote still open goes along in the run.
CsvRunCutter::Step CsvRunCutter::finish() {
    bytes_.resize(held_);
    if (encoding_ == Encoding::Undecided) return Step::OneReader;
    if (encoding_ == Encoding::Unmarked) judge(true);
    if (bytes_.empty()) return Step::Nothing;
    run_.swap(bytes_);
    bytes_.clear();
    return Step::Run;
}

// Once the encoding is known its mark has been erased, so the reader must be told the encoding.
textio::LineChunkReader CsvRunCutter::reader(textio::Cp932Codec& codec) const {
    return encoding_ == Encoding::Undecided
               ? textio::LineChunkReader(codec, classify::kMaxCheckedLength, unmarked_)
               : textio::LineChunkReader(codec, classify::kMaxCheckedLength, encoding_);
}

// As the line mode's cutter judges an unmarked input.
void CsvRunCutter::judge(bool atEnd) {
    // Earlier calls have already searched the bytes before held_ for a line end.
    std::size_t searchFrom = held_;
    if (!unjudgedFrom_) {
        const std::size_t first =
            held_ + textio::LineChunkReader::firstNonAscii(std::string_view(bytes_).substr(held_));
        // Pure ASCII reads the same in both encodings, so it is scanned and cut without a
        // decision.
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

// Reads bytes_ up to end for quotes and record ends, from where it stopped;
// bytes_ begins at the start of a record.
void CsvRunCutter::scan(std::size_t end) {
    // The quote state outlives the call, since a quoted field can run over many pieces.
    const char* b = bytes_.data();
    std::size_t i = scanned_;
    while (i < end) {
        if (quoted_) {
            // Only the byte after a quote tells a doubled quote from a closing one, and it may
            // come with the next piece. For a closing quote i stays put: in "a" followed by LF,
            // the LF is read again outside the quotes and ends the record.
            if (quoteInQuoted_) {
                quoteInQuoted_ = false;
                if (b[i] == '"') {  // a doubled quote
                    ++i;
                } else {  // the closing quote: what follows is outside
                    quoted_ = false;
                }
                continue;
            }
            // Line ends passed over here are part of the field and end no record.
            const void* quote = std::memchr(b + i, '"', end - i);
            if (quote == nullptr) {
                i = end;
                break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(quote) - b) + 1;
            quoteInQuoted_ = true;
            continue;
        }
        const std::size_t j = nextSpecial(b, i, end);
        if (j == end) {
            i = end;
            break;
        }
        // In ab"c the quote is plain text; in ab,"c it opens a field. Index 0 counts as a field's
        // start because bytes_ begins with a record.
        if (b[j] == '"') {
            // Only at the start of a field does a quote open a quoted one.
            quoted_ = j == 0 || b[j - 1] == delimiter_ || b[j - 1] == '\r' || b[j - 1] == '\n';
            i = j + 1;
            continue;
        }
        std::size_t after = j + 1;
        // A CR that is the last byte read ends the record at once; took() then drops an LF that
        // begins the next piece.
        if (b[j] == '\r' && after < end && b[after] == '\n') ++after;
        recordsEnd_ = after;
        i = after;
    }
    scanned_ = i;
}

// Shared by queue_ and inFlight_: the worker fulfils done and take() waits on output. output is
// made from done, so it has to be declared after it.
struct CsvRunPool::Task {
    std::string bytes;
    Encoding encoding = Encoding::Cp932;
    std::size_t linesBefore = 0;
    std::size_t columnIndex = 0;
    std::string name;
    std::promise<CsvRunOutput> done;
    std::future<CsvRunOutput> output = done.get_future();
};

// The checker keeps references to the streams and the codec, so they are declared before it. The
// pool holds workers by pointer, which keeps these addresses fixed as the vector grows.
struct CsvRunPool::Worker {
    Worker(const CheckOptions& options, const CsvOptions& csv, bool summary)
        : codec(textio::makeCp932Codec()),
          diagnostics(messages),
          checker(options, csv, records, diagnostics, *codec, summary ? &tally : nullptr),
          delimiter(csv.delimiter) {}

    std::ostringstream records;
    std::ostringstream messages;
    std::unique_ptr<textio::Cp932Codec> codec;
    Diagnostics diagnostics;
    AnswerSummary tally;
    CsvChecker checker;
    std::optional<char16_t> delimiter;
    std::thread thread;
};

CsvRunPool::CsvRunPool(unsigned workers, const CheckOptions& options, const CsvOptions& csv, bool summary) {
    try {
        for (unsigned i = 0; i < workers; ++i)
            workers_.push_back(std::make_unique<Worker>(options, csv, summary));
        for (auto& worker : workers_)
            worker->thread = std::thread([this, &worker = *worker] { work(worker); });
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread still
        // joinable would end the program.
        stop();
        throw;
    }
}

CsvRunPool::~CsvRunPool() { stop(); }

void CsvRunPool::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        takingStopped_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    moved_.notify_all();
    // A worker in the middle of a run finishes it before it sees stopping_, so joining can take
    // that long.
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

void CsvRunPool::startInput() {
    const std::lock_guard lock(mutex_);
    takingStopped_ = false;
    inputEnded_ = false;
}

bool CsvRunPool::give(std::string run, Encoding encoding, std::size_t linesBefore, std::size_t columnIndex,
                      const std::string& name) {
    auto task = std::make_shared<Task>();
    task->bytes = std::move(run);
    task->encoding = encoding;
    task->linesBefore = linesBefore;
    task->columnIndex = columnIndex;
    task->name = name;
    {
        std::unique_lock lock(mutex_);
        // With 4 workers, up to 8 runs are in flight; the next one waits here until take() removes
        // the oldest.
        moved_.wait(lock, [&] {
            return takingStopped_ || inFlight_.size() < kRunsInFlightPerWorker * workers_.size();
        });
        if (takingStopped_) return false;
        // Both queues are filled under one lock, so the order for take() is the order given.
        inFlight_.push_back(task);
        queue_.push_back(std::move(task));
    }
    queued_.notify_one();
    // Givers and takers wait on the same condition, so waking just one could wake the wrong side.
    moved_.notify_all();
    return true;
}

// Taken means removed from inFlight_; the output of the last run may still be in the making.
bool CsvRunPool::waitUntilTaken() {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return takingStopped_ || inFlight_.empty(); });
    return !takingStopped_;
}

void CsvRunPool::endOfInput() {
    {
        const std::lock_guard lock(mutex_);
        inputEnded_ = true;
    }
    moved_.notify_all();
}

std::optional<CsvRunOutput> CsvRunPool::take() {
    std::shared_ptr<Task> task;
    {
        std::unique_lock lock(mutex_);
        moved_.wait(lock, [&] { return inputEnded_ || !inFlight_.empty(); });
        if (inFlight_.empty()) return std::nullopt;
        task = std::move(inFlight_.front());
        inFlight_.pop_front();
    }
    moved_.notify_all();
    // Waits outside the lock, so that workers can fetch runs and give() can add more meanwhile.
    return task->output.get();
}

void CsvRunPool::stopTaking() {
    {
        const std::lock_guard lock(mutex_);
        takingStopped_ = true;
    }
    moved_.notify_all();
}

void CsvRunPool::work(Worker& worker) {
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Stopping goes before runs still queued.
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        CsvRunOutput output;
        try {
            worker.checker.continueInput(task->name, task->columnIndex);
            textio::LineChunkReader lines(*worker.codec, classify::kMaxCheckedLength, task->encoding);
            lines.reportLineEnds();
            textio::CsvReader reader(lines, worker.delimiter, worker.checker, classify::kMaxCheckedLength,
                                     task->linesBefore);
            lines.feed(task->bytes, reader);
            lines.finish(reader);
            reader.finish();
            worker.checker.handOn();
        } catch (const std::bad_alloc&) {
            // What was finished before memory ran out is still handed on, and the promise is still
            // fulfilled, so take() does not wait forever.
            worker.checker.flushAfterOutOfMemory();
            output.outOfMemory = true;
        }
        // The worker's streams, status and tally are all reset here, since the next run uses them
        // again. clear() also removes error flags, which would otherwise block later writes.
        output.records = std::move(worker.records).str();
        output.messages = std::move(worker.messages).str();
        worker.records.str({});
        worker.messages.str({});
        worker.records.clear();
        worker.messages.clear();
        output.status = worker.checker.takeStatus();
        output.summary = std::exchange(worker.tally, {});
        task->done.set_value(std::move(output));
    }
}

}  // namespace numvora::cli
