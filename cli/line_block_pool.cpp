#include "cli/line_block_pool.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <ostream>
#include <string_view>
#include <utility>

#include "classify/check.h"
#include "cli/callback_stream.h"
#include "cli/thread_join.h"

namespace numvora::cli {
namespace {

// Blocks submitted and not yet written, for each worker: enough to keep
// every worker busy while the oldest is written.
constexpr std::size_t kBlocksInFlightPerWorker = 2;
// Output of one block held for the thread that writes it; a worker waits
// while more is: a block of empty lines has many times the input's size.
constexpr std::size_t kHeldOutputLimit = std::size_t{1} << 19;

// The pool stops: a worker leaves the block it is checking.
struct Stopped {};

// Messages and the records that they are about, handed on together: the
// messages go out first, and not at all where the records cannot be held.
struct Segment {
    std::string messages;
    std::string records;
};

}  // namespace

struct LineBlockPool::Block {
    std::string bytes;
    textio::LineChunkReader::Reading reading;
    bool last = false;
    std::shared_ptr<const std::string> name;
    // The lines of the input before this block, from the block before it, and
    // through it, for the block after it: every block counts its lines before
    // it is checked, so that no block waits long for the one before.
    std::future<std::size_t> linesBefore;
    std::promise<std::size_t> linesThrough;

    std::mutex mutex;  // guards what follows
    std::condition_variable changed;
    std::deque<Segment> output;
    std::size_t held = 0;  // bytes in output
    bool stopping = false;
    bool done = false;
    std::exception_ptr failure;  // the check ended so, after this output
    std::size_t lines = 0;
    textio::OtherReadings otherReadings;  // counted from the block's first line
    int status = 0;
};

struct LineBlockPool::Worker {
    Worker(const CheckOptions& options, std::function<void()> beforeBlock)
        : records([this](std::string_view bytes) { holdRecords(bytes); }),
          messages([this](std::string_view bytes) { messagesHeld.append(bytes); }),
          checker(options, records, messages, CsvHeader::Without),
          beforeEachBlock(std::move(beforeBlock)) {}

    // Adds the records, with the messages held since the last, to the block
    // being checked, waiting while the block holds too much.  Records that
    // cannot be held take their messages with them.  Outside a block (what a
    // stopped block left buffered) nothing is kept.
    void holdRecords(std::string_view bytes) {
        if (block == nullptr) return;
        Segment segment;
        try {
            segment.records.assign(bytes);
        } catch (...) {
            messagesHeld.clear();
            throw;
        }
        segment.messages.swap(messagesHeld);
        hold(std::move(segment));
    }
    // The messages held at the end of a block, whose records are held
    // already; lost where memory has run out.
    void holdLastMessages() noexcept {
        if (block == nullptr || messagesHeld.empty()) return;
        try {
            Segment segment;
            segment.messages.swap(messagesHeld);
            hold(std::move(segment));
        } catch (...) {
        }
        messagesHeld.clear();
    }
    void hold(Segment segment) {
        const std::size_t size = segment.messages.size() + segment.records.size();
        std::unique_lock lock(block->mutex);
        block->changed.wait(lock, [&] { return block->stopping || block->held < kHeldOutputLimit; });
        if (block->stopping) throw Stopped();
        block->output.push_back(std::move(segment));
        block->held += size;
        block->changed.notify_all();
    }

    Block* block = nullptr;  // the block being checked
    std::string messagesHeld;
    CallbackStream records;
    CallbackStream messages;
    LineChecker checker;
    std::function<void()> beforeEachBlock;
    std::thread thread;
};

LineBlockPool::LineBlockPool(unsigned workers, const CheckOptions& options, std::ostream& records,
                             std::ostream& messages, const std::function<void()>& beforeEachBlock)
    : records_(records), messages_(messages) {
    try {
        for (unsigned i = 0; i < workers; ++i)
            workers_.push_back(std::make_unique<Worker>(options, beforeEachBlock));
        for (auto& worker : workers_)
            worker->thread = std::thread([this, &worker = *worker] { work(worker); });
    } catch (...) {
        stop();
        throw;
    }
}

LineBlockPool::~LineBlockPool() { stop(); }

void LineBlockPool::stop() {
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
    for (const auto& block : inFlight) {
        const std::lock_guard lock(block->mutex);
        block->stopping = true;
        block->changed.notify_all();
    }
    inFlight.clear();
    newest_.reset();
    for (auto& worker : workers_) joinThread(worker->thread);
}

void LineBlockPool::startInput(const std::string& name) {
    inputName_ = std::make_shared<const std::string>(name);
    newest_.reset();
    linesWritten_ = 0;
    otherReadings_ = {};
    const std::lock_guard lock(mutex_);
    writingStopped_ = false;
    inputEnded_ = false;
}

bool LineBlockPool::submit(std::string bytes, textio::LineChunkReader::Reading reading, bool last) {
    auto block = std::make_shared<Block>();
    block->bytes = std::move(bytes);
    block->reading = reading;
    block->last = last;
    block->name = inputName_;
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
            return writingStopped_ || inFlight_.size() < kBlocksInFlightPerWorker * workers_.size();
        });
        if (writingStopped_) return false;
        inFlight_.push_back(block);
        queue_.push_back(std::move(block));
    }
    queued_.notify_one();
    moved_.notify_all();
    return true;
}

bool LineBlockPool::waitUntilWritten() {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return writingStopped_ || inFlight_.empty(); });
    return !writingStopped_;
}

void LineBlockPool::endOfInput() {
    {
        const std::lock_guard lock(mutex_);
        inputEnded_ = true;
    }
    moved_.notify_all();
}

void LineBlockPool::writeUntilEnd() {
    try {
        for (;;) {
            std::shared_ptr<Block> block;
            {
                std::unique_lock lock(mutex_);
                moved_.wait(lock, [&] { return inputEnded_ || !inFlight_.empty(); });
                if (inFlight_.empty()) return;
                block = inFlight_.front();
            }
            write(block);
            {
                const std::lock_guard lock(mutex_);
                inFlight_.pop_front();
            }
            moved_.notify_all();
            if (block->failure) std::rethrow_exception(block->failure);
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

int LineBlockPool::takeStatus() { return std::exchange(status_, 0); }

void LineBlockPool::write(const std::shared_ptr<Block>& block) {
    for (;;) {
        Segment segment;
        {
            std::unique_lock lock(block->mutex);
            block->changed.wait(lock, [&] { return block->done || !block->output.empty(); });
            if (block->output.empty()) break;
            segment = std::move(block->output.front());
            block->output.pop_front();
            block->held -= segment.messages.size() + segment.records.size();
            block->changed.notify_all();
        }
        if (!segment.messages.empty()) {
            messages_.write(segment.messages.data(), static_cast<std::streamsize>(segment.messages.size()));
            messages_.flush();
        }
        if (!segment.records.empty()) writeRecordBytes(records_, segment.records);
    }
    status_ = std::max(status_, block->status);
    otherReadings_.add(block->otherReadings, linesWritten_);
    linesWritten_ += block->lines;
}

// Whatever a block's check throws ends it, and goes with its output to the
// thread that writes, which throws it again there: nothing is thrown out of
// a worker's thread.  Only taking a block (std::mutex::lock, which fails
// only on a deadlock) is outside the check; should it ever fail, the worker
// ends and the others go on.
void LineBlockPool::work(Worker& worker) noexcept {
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

void LineBlockPool::check(Worker& worker, Block& block) {
    const std::size_t lines =
        textio::countLineEnds(block.bytes) + (block.last && !block.bytes.empty() ? 1 : 0);
    std::exception_ptr failure;
    textio::OtherReadings otherReadings;
    try {
        const std::size_t before = block.linesBefore.get();
        block.linesThrough.set_value(before + lines);
        worker.block = &block;
        if (worker.beforeEachBlock) worker.beforeEachBlock();
        worker.checker.startInput(*block.name, before);
        textio::LineChunkReader reader(worker.checker.codec(), classify::kMaxCheckedLength, block.reading);
        reader.feed(block.bytes, worker.checker);
        if (block.last) reader.finish(worker.checker);
        otherReadings = reader.otherReadings();
        worker.checker.flush();
    } catch (const Stopped&) {
    } catch (const std::future_error&) {  // the block before was dropped: the pool stops
    } catch (...) {
        failure = std::current_exception();
        // A write that threw left its stream failed.
        worker.records.clear();
        worker.messages.clear();
        // Messages held for records that cannot be are not said.
        if (!worker.checker.flushAfterFailure()) worker.messagesHeld.clear();
    }
    worker.holdLastMessages();
    const int status = worker.checker.takeStatus();
    worker.block = nullptr;
    worker.records.clear();
    worker.messages.clear();
    const std::lock_guard lock(block.mutex);
    block.lines = lines;
    block.otherReadings = otherReadings;
    block.status = status;
    block.failure = failure;
    block.done = true;
    block.changed.notify_all();
}

}  // namespace numvora::cli
