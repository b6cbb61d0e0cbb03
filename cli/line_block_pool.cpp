#include "cli/line_block_pool.h"

#include <algorithm>
#include <functional>
#include <future>
#include <new>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <utility>

#include "classify/check.h"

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

struct Segment {
    bool records = true;  // else messages
    std::string bytes;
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
    bool outOfMemory = false;
    std::size_t lines = 0;
    textio::OtherReadings otherReadings;  // counted from the block's first line
    int status = 0;
};

namespace {

using Hold = std::function<void(std::string_view)>;

// A stream that gives every write to a callback, as one segment.  What the
// callback throws (Stopped, std::bad_alloc) comes through as it is, rather
// than as a failed stream.
class SegmentStream final : public std::ostream {
public:
    explicit SegmentStream(Hold hold) : std::ostream(nullptr), buffer_(std::move(hold)) {
        rdbuf(&buffer_);
        exceptions(std::ios::badbit);
    }

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(Hold hold) : hold_(std::move(hold)) {}

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            hold_(std::string_view(s, static_cast<std::size_t>(n)));
            return n;
        }
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            const char byte = traits_type::to_char_type(c);
            hold_(std::string_view(&byte, 1));
            return c;
        }

    private:
        Hold hold_;
    };
    Buffer buffer_;
};

}  // namespace

struct LineBlockPool::Worker {
    explicit Worker(const CheckOptions& options)
        : records([this](std::string_view bytes) { hold(true, bytes); }),
          messages([this](std::string_view bytes) { hold(false, bytes); }),
          checker(options, records, messages, CsvHeader::Without) {}

    // Adds a segment to the block being checked, waiting while the block holds
    // too much.  Outside a block (what a stopped block left buffered) nothing
    // is kept.
    void hold(bool isRecords, std::string_view bytes) {
        if (block == nullptr) return;
        Segment segment{isRecords, std::string(bytes)};
        std::unique_lock lock(block->mutex);
        block->changed.wait(lock, [&] { return block->stopping || block->held < kHeldOutputLimit; });
        if (block->stopping) throw Stopped();
        block->held += segment.bytes.size();
        block->output.push_back(std::move(segment));
        block->changed.notify_all();
    }

    Block* block = nullptr;  // the block being checked
    SegmentStream records;
    SegmentStream messages;
    LineChecker checker;
    std::thread thread;
};

LineBlockPool::LineBlockPool(unsigned workers, const CheckOptions& options, std::ostream& records,
                             std::ostream& messages)
    : records_(records), messages_(messages) {
    try {
        for (unsigned i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>(options));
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
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) worker->thread.join();
    }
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
            if (block->outOfMemory) throw std::bad_alloc();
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
            block->held -= segment.bytes.size();
            block->changed.notify_all();
        }
        if (segment.records) {
            writeRecordBytes(records_, segment.bytes);
        } else {
            messages_.write(segment.bytes.data(), static_cast<std::streamsize>(segment.bytes.size()));
            messages_.flush();
        }
    }
    status_ = std::max(status_, block->status);
    otherReadings_.add(block->otherReadings, linesWritten_);
    linesWritten_ += block->lines;
}

void LineBlockPool::work(Worker& worker) {
    for (;;) {
        std::shared_ptr<Block> block;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        const std::size_t lines =
            textio::countLineEnds(block->bytes) + (block->last && !block->bytes.empty() ? 1 : 0);
        bool outOfMemory = false;
        int status = 0;
        textio::OtherReadings otherReadings;
        try {
            const std::size_t before = block->linesBefore.get();
            block->linesThrough.set_value(before + lines);
            worker.block = block.get();
            worker.checker.startInput(*block->name, before);
            textio::LineChunkReader reader(worker.checker.codec(), classify::kMaxCheckedLength,
                                           block->reading);
            reader.feed(block->bytes, worker.checker);
            if (block->last) reader.finish(worker.checker);
            otherReadings = reader.otherReadings();
            worker.checker.flush();
        } catch (const Stopped&) {
        } catch (const std::future_error&) {  // the block before was dropped: the pool stops
        } catch (const std::bad_alloc&) {
            worker.checker.flushAfterOutOfMemory();
            outOfMemory = true;
        }
        status = worker.checker.takeStatus();
        worker.block = nullptr;
        // A write that threw left its stream failed; the next block writes anew.
        worker.records.clear();
        worker.messages.clear();
        const std::lock_guard lock(block->mutex);
        block->lines = lines;
        block->otherReadings = otherReadings;
        block->status = status;
        block->outOfMemory = outOfMemory;
        block->done = true;
        block->changed.notify_all();
    }
}

}  // namespace numvora::cli
