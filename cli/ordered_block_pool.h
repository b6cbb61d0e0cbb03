// Worker threads that check the blocks of an input, each worker with a job of
// its own, while the thread that reads cuts the blocks and another writes
// their records and messages in input order: the same bytes, in the same
// order on the two streams, as one job that checks the blocks one after the
// other and writes as it goes.
//
// A Job is made with the streams that it writes to and the pool's further
// arguments, and has
//   Input     what every block of an input is checked with (its name, ...);
//   Findings  what a block's check found besides its output, with
//             add(const Findings&) for the blocks after it;
//   void check(const Input&, std::string_view bytes, Reading, bool last,
//              std::size_t linesBefore)
//             checks bytes, whose first line is the input's line
//             linesBefore + 1 and which end with a line end unless last,
//             and writes its output before it returns;
//   bool flushAfterFailure() noexcept
//             writes what was checked before check threw, false where it
//             cannot;
//   Findings takeFindings()
//             what the block just checked found.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/callback_stream.h"
#include "cli/thread_join.h"
#include "textio/line_ends.h"
#include "textio/line_reader.h"

namespace numvora::cli {

namespace block_pool {

// Blocks submitted and not yet written, for each worker: enough to keep
// every worker busy while the oldest is written.
inline constexpr std::size_t kBlocksInFlightPerWorker = 2;

// The output of one block, held for the thread that writes it while a
// worker checks the block.
class HeldOutput {
public:
    // A worker's: holds the records with the messages said before them,
    // waiting while the block holds too much; throws Stopped once the pool
    // stops.
    void hold(std::string messages, std::string records);
    // The check has ended, after the output held (and so, where failure is
    // set).
    void end(std::exception_ptr failure);

    // The writer's: writes the output as it comes, the messages before the
    // records they were said with, until the check has ended; what the
    // check ended with.
    std::exception_ptr writeTo(std::ostream& records, std::ostream& messages);
    // The pool stops: a worker waiting to hold leaves the block.
    void stop();

private:
    struct Segment {
        std::string messages;
        std::string records;
    };

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    std::deque<Segment> output_;
    std::size_t held_ = 0;  // bytes in output_
    bool stopping_ = false;
    bool done_ = false;
    std::exception_ptr failure_;
};

// What a worker's HeldOutput::hold throws once the pool stops.
struct Stopped {};

// The streams that a worker's job writes to, which hold what it writes for
// the block being checked: the messages until the records that follow them
// (records that cannot be held take their messages with them), and outside
// a block (what a stopped check left buffered) nothing.
class HeldStreams {
public:
    HeldStreams();
    HeldStreams(const HeldStreams&) = delete;
    HeldStreams& operator=(const HeldStreams&) = delete;

    std::ostream& records() { return records_; }
    std::ostream& messages() { return messages_; }

    // What is written from here on is the block's.
    void start(HeldOutput& output) { output_ = &output; }
    // The check threw: a write that threw left its stream failed.
    void clear();
    // Messages held for records that cannot be are not said.
    void dropMessages() { messagesHeld_.clear(); }
    // The check has ended: the messages said last go with no records (lost
    // where memory has run out), and nothing more is the block's.
    void end() noexcept;

private:
    void holdRecords(std::string_view bytes);

    HeldOutput* output_ = nullptr;
    std::string messagesHeld_;
    CallbackStream records_;
    CallbackStream messages_;
};

}  // namespace block_pool

template <class Job>
class OrderedBlockPool {
public:
    using Input = typename Job::Input;
    using Findings = typename Job::Findings;
    using Reading = textio::LineChunkReader::Reading;

    // Each worker's job is made with its streams and jobArguments, which
    // must outlive the pool where the job keeps them.  beforeEachBlock,
    // where set, runs on a worker before it checks each block (a test makes
    // workers fail with it).
    template <class... JobArguments>
    OrderedBlockPool(unsigned workers, std::ostream& records, std::ostream& messages,
                     const std::function<void()>& beforeEachBlock, const JobArguments&... jobArguments);
    OrderedBlockPool(const OrderedBlockPool&) = delete;
    OrderedBlockPool& operator=(const OrderedBlockPool&) = delete;
    // Stops the workers; output not yet written is dropped.
    ~OrderedBlockPool() { stop(); }

    // The blocks that follow are of a new input, from its first line.
    void startInput();

    // What the thread that reads calls, while this input's blocks are
    // written by writeUntilEnd on another thread:
    // Checks the bytes, which begin at the start of a line and end with a
    // line end (or, last, are the input's last, unended line), with input;
    // waits while too many blocks are in flight.  False once the writing
    // has stopped.
    bool submit(std::shared_ptr<const Input> input, std::string&& bytes, Reading reading, bool last);
    // So many lines of the input, checked elsewhere, come before the next
    // block.
    void skipLines(std::size_t lines) { linesSkipped_ += lines; }
    // Waits until every block submitted is written; false once the writing
    // has stopped.
    bool waitUntilWritten();
    // No more blocks come for this input.
    void endOfInput();

    // Writes the output of each block submitted, in turn, until endOfInput and
    // the last of them.  Throws OutputFailure, and what a job's check threw
    // (std::bad_alloc where memory ran out), after writing what that block
    // checked; the blocks still submitted are then dropped and submit
    // returns false.
    void writeUntilEnd();
    // The lines of the current input written so far, with those skipped.
    std::size_t linesWritten() const { return linesWritten_; }
    // What the blocks written since the last call found.
    Findings takeFindings() { return std::exchange(findings_, {}); }

private:
    struct Block {
        std::shared_ptr<const Input> input;
        std::string bytes;
        Reading reading;
        bool last = false;
        std::size_t linesSkipped = 0;  // before this block, after the one before
        // The lines of the input before this block, from the block before it,
        // and through it, for the block after it: every block counts its
        // lines before it is checked, so that no block waits long for the one
        // before.
        std::future<std::size_t> linesBefore;
        std::promise<std::size_t> linesThrough;
        block_pool::HeldOutput output;
        // Set by the worker before the output ends.
        std::size_t lines = 0;
        Findings findings;
    };
    struct Worker {
        template <class... JobArguments>
        explicit Worker(std::function<void()> beforeBlock, const JobArguments&... jobArguments)
            : job(streams.records(), streams.messages(), jobArguments...),
              beforeEachBlock(std::move(beforeBlock)) {}

        block_pool::HeldStreams streams;  // before the job, which may write as it ends
        Job job;
        std::function<void()> beforeEachBlock;
        std::thread thread;
    };

    void work(Worker& worker) noexcept;
    static void check(Worker& worker, Block& block);
    void tally(const Block& block);
    void stop();

    std::ostream& records_;
    std::ostream& messages_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;                             // guards what follows, up to newest_
    std::condition_variable queued_;               // for the workers
    std::condition_variable moved_;                // for the threads that submit and write
    std::deque<std::shared_ptr<Block>> queue_;     // not yet taken by a worker
    std::deque<std::shared_ptr<Block>> inFlight_;  // submitted, not yet written, oldest first
    bool stopping_ = false;                        // the pool ends
    bool writingStopped_ = false;                  // the writing of this input failed
    bool inputEnded_ = false;
    std::size_t linesSkippedLast_ = 0;  // after the last block of the input
    // The thread that reads.
    std::shared_ptr<Block> newest_;  // the block submitted last, of the current input
    std::size_t linesSkipped_ = 0;   // since newest_
    // The thread that writes.
    std::size_t linesWritten_ = 0;
    Findings findings_;
};

template <class Job>
template <class... JobArguments>
OrderedBlockPool<Job>::OrderedBlockPool(unsigned workers, std::ostream& records, std::ostream& messages,
                                        const std::function<void()>& beforeEachBlock,
                                        const JobArguments&... jobArguments)
    : records_(records), messages_(messages) {
    try {
        for (unsigned i = 0; i < workers; ++i)
            workers_.push_back(std::make_unique<Worker>(beforeEachBlock, jobArguments...));
        for (auto& worker : workers_)
            worker->thread = std::thread([this, &worker = *worker] { work(worker); });
    } catch (...) {
        stop();
        throw;
    }
}

template <class Job>
void OrderedBlockPool<Job>::stop() {
    std::deque<std::shared_ptr<Block>> inFlight;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        writingStopped_ = true;
        queue_.clear();
        inFlight.swap(inFlight_);
    }
    queued_.notify_all();
    moved_.notify_all();
    for (const auto& block : inFlight) block->output.stop();
    inFlight.clear();
    newest_.reset();
    for (auto& worker : workers_) joinThread(worker->thread);
}

template <class Job>
void OrderedBlockPool<Job>::startInput() {
    newest_.reset();
    linesSkipped_ = 0;
    linesWritten_ = 0;
    findings_ = {};
    const std::lock_guard lock(mutex_);
    writingStopped_ = false;
    inputEnded_ = false;
    linesSkippedLast_ = 0;
}

template <class Job>
bool OrderedBlockPool<Job>::submit(std::shared_ptr<const Input> input, std::string&& bytes, Reading reading,
                                   bool last) {
    auto block = std::make_shared<Block>();
    block->input = std::move(input);
    block->bytes = std::move(bytes);
    block->reading = reading;
    block->last = last;
    block->linesSkipped = std::exchange(linesSkipped_, 0);
    if (newest_) {
        block->linesBefore = newest_->linesThrough.get_future();
    } else {
        std::promise<std::size_t> none;
        block->linesBefore = none.get_future();
        none.set_value(0);
    }
    newest_ = block;
    {
        std::unique_lock lock(mutex_);
        moved_.wait(lock, [&] {
            return writingStopped_ ||
                   inFlight_.size() < block_pool::kBlocksInFlightPerWorker * workers_.size();
        });
        if (writingStopped_) return false;
        inFlight_.push_back(block);
        queue_.push_back(std::move(block));
    }
    queued_.notify_one();
    moved_.notify_all();
    return true;
}

template <class Job>
bool OrderedBlockPool<Job>::waitUntilWritten() {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return writingStopped_ || inFlight_.empty(); });
    return !writingStopped_;
}

template <class Job>
void OrderedBlockPool<Job>::endOfInput() {
    {
        const std::lock_guard lock(mutex_);
        inputEnded_ = true;
        linesSkippedLast_ = std::exchange(linesSkipped_, 0);
    }
    moved_.notify_all();
}

template <class Job>
void OrderedBlockPool<Job>::writeUntilEnd() {
    try {
        for (;;) {
            std::shared_ptr<Block> block;
            {
                std::unique_lock lock(mutex_);
                moved_.wait(lock, [&] { return inputEnded_ || !inFlight_.empty(); });
                if (inFlight_.empty()) {
                    linesWritten_ += linesSkippedLast_;
                    return;
                }
                block = inFlight_.front();
            }
            const std::exception_ptr failure = block->output.writeTo(records_, messages_);
            tally(*block);
            {
                const std::lock_guard lock(mutex_);
                inFlight_.pop_front();
            }
            moved_.notify_all();
            if (failure) std::rethrow_exception(failure);
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            writingStopped_ = true;
        }
        moved_.notify_all();
        throw;
    }
}

// What a block found, once its output is written.
template <class Job>
void OrderedBlockPool<Job>::tally(const Block& block) {
    findings_.add(block.findings);
    linesWritten_ += block.linesSkipped + block.lines;
}

// Whatever a block's check throws ends it, and goes with its output to the
// thread that writes, which throws it again there: nothing is thrown out of
// a worker's thread.  Only taking a block (std::mutex::lock, which fails
// only on a deadlock) is outside the check; should it ever fail, the worker
// ends and the others go on.
template <class Job>
void OrderedBlockPool<Job>::work(Worker& worker) noexcept {
    try {
        for (;;) {
            std::shared_ptr<Block> block;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                block = std::move(queue_.front());
                queue_.pop_front();
            }
            check(worker, *block);
        }
    } catch (...) {
    }
}

template <class Job>
void OrderedBlockPool<Job>::check(Worker& worker, Block& block) {
    const std::size_t lines =
        textio::countLineEnds(block.bytes) + (block.last && !block.bytes.empty() ? 1 : 0);
    std::exception_ptr failure;
    try {
        const std::size_t before = block.linesBefore.get() + block.linesSkipped;
        block.linesThrough.set_value(before + lines);
        worker.streams.start(block.output);
        if (worker.beforeEachBlock) worker.beforeEachBlock();
        worker.job.check(*block.input, block.bytes, block.reading, block.last, before);
    } catch (const block_pool::Stopped&) {
    } catch (const std::future_error&) {  // the block before was dropped: the pool stops
    } catch (...) {
        failure = std::current_exception();
        worker.streams.clear();
        if (!worker.job.flushAfterFailure()) worker.streams.dropMessages();
    }
    worker.streams.end();
    block.lines = lines;
    block.findings = worker.job.takeFindings();
    block.output.end(failure);
}

}  // namespace numvora::cli
