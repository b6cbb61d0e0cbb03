#include "cli/run_pool.h"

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

// Runs given and not yet handed on, for each worker: enough to keep every
// worker busy while the oldest is handed on.
constexpr std::size_t kRunsInFlightPerWorker = 2;
// Output of one run held for the thread that hands it on; a worker waits
// while more is: a run of empty lines has many times the input's size.
constexpr std::size_t kHeldOutputLimit = std::size_t{1} << 19;

// The pool stops: a worker leaves the run it is checking.
struct Stopped {};

struct Segment {
    bool records = true;  // else messages
    std::string bytes;
};

}  // namespace

struct RunPool::Run {
    std::string bytes;
    textio::LineChunkReader::Encoding encoding = textio::LineChunkReader::Encoding::Cp932;
    bool last = false;
    std::shared_ptr<const std::string> name;
    // The lines of the input before this run, from the run before it, and
    // through it, for the run after it: every run counts its lines before
    // it is checked, so that no run waits long for the one before.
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

struct RunPool::Worker {
    explicit Worker(const CheckOptions& options)
        : records([this](std::string_view bytes) { hold(true, bytes); }),
          messages([this](std::string_view bytes) { hold(false, bytes); }),
          checker(options, records, messages, CsvHeader::Without) {}

    // Adds a segment to the run being checked, waiting while the run holds
    // too much.  Outside a run (what a stopped run left buffered) nothing
    // is kept.
    void hold(bool isRecords, std::string_view bytes) {
        if (run == nullptr) return;
        Segment segment{isRecords, std::string(bytes)};
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return run->stopping || run->held < kHeldOutputLimit; });
        if (run->stopping) throw Stopped();
        run->held += segment.bytes.size();
        run->output.push_back(std::move(segment));
        run->changed.notify_all();
    }

    Run* run = nullptr;  // the run being checked
    SegmentStream records;
    SegmentStream messages;
    LineChecker checker;
    std::thread thread;
};

RunPool::RunPool(unsigned workers, const CheckOptions& options, std::ostream& records, std::ostream& messages)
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

RunPool::~RunPool() { stop(); }

void RunPool::stop() {
    std::deque<std::shared_ptr<Run>> inFlight;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        handOnStopped_ = true;
        queue_.clear();
        inFlight.swap(inFlight_);
    }
    queued_.notify_all();
    moved_.notify_all();
    for (const auto& run : inFlight) {
        const std::lock_guard lock(run->mutex);
        run->stopping = true;
        run->changed.notify_all();
    }
    inFlight.clear();
    newest_.reset();
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

void RunPool::startInput(const std::string& name) {
    inputName_ = std::make_shared<const std::string>(name);
    newest_.reset();
    linesHandedOn_ = 0;
    const std::lock_guard lock(mutex_);
    handOnStopped_ = false;
    inputEnded_ = false;
}

bool RunPool::give(std::string bytes, textio::LineChunkReader::Encoding encoding, bool last) {
    auto run = std::make_shared<Run>();
    run->bytes = std::move(bytes);
    run->encoding = encoding;
    run->last = last;
    run->name = inputName_;
    if (newest_) {
        run->linesBefore = newest_->linesThrough.get_future();
    } else {
        std::promise<std::size_t> none;
        run->linesBefore = none.get_future();
        none.set_value(0);
    }
    newest_ = run;
    {
        std::unique_lock lock(mutex_);
        moved_.wait(lock, [&] {
            return handOnStopped_ || inFlight_.size() < kRunsInFlightPerWorker * workers_.size();
        });
        if (handOnStopped_) return false;
        inFlight_.push_back(run);
        queue_.push_back(std::move(run));
    }
    queued_.notify_one();
    moved_.notify_all();
    return true;
}

bool RunPool::waitUntilHandedOn() {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return handOnStopped_ || inFlight_.empty(); });
    return !handOnStopped_;
}

void RunPool::endOfInput() {
    {
        const std::lock_guard lock(mutex_);
        inputEnded_ = true;
    }
    moved_.notify_all();
}

void RunPool::handOnUntilEnd() {
    try {
        for (;;) {
            std::shared_ptr<Run> run;
            {
                std::unique_lock lock(mutex_);
                moved_.wait(lock, [&] { return inputEnded_ || !inFlight_.empty(); });
                if (inFlight_.empty()) return;
                run = inFlight_.front();
            }
            handOn(run);
            {
                const std::lock_guard lock(mutex_);
                inFlight_.pop_front();
            }
            moved_.notify_all();
            if (run->outOfMemory) throw std::bad_alloc();
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            handOnStopped_ = true;
        }
        moved_.notify_all();
        throw;
    }
}

int RunPool::takeStatus() { return std::exchange(status_, 0); }

void RunPool::handOn(const std::shared_ptr<Run>& run) {
    for (;;) {
        Segment segment;
        {
            std::unique_lock lock(run->mutex);
            run->changed.wait(lock, [&] { return run->done || !run->output.empty(); });
            if (run->output.empty()) break;
            segment = std::move(run->output.front());
            run->output.pop_front();
            run->held -= segment.bytes.size();
            run->changed.notify_all();
        }
        if (segment.records) {
            writeRecordBytes(records_, segment.bytes);
        } else {
            messages_.write(segment.bytes.data(), static_cast<std::streamsize>(segment.bytes.size()));
            messages_.flush();
        }
    }
    status_ = std::max(status_, run->status);
    linesHandedOn_ += run->lines;
}

void RunPool::work(Worker& worker) {
    for (;;) {
        std::shared_ptr<Run> run;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            run = std::move(queue_.front());
            queue_.pop_front();
        }
        const std::size_t lines =
            textio::countLineEnds(run->bytes) + (run->last && !run->bytes.empty() ? 1 : 0);
        bool outOfMemory = false;
        int status = 0;
        try {
            const std::size_t before = run->linesBefore.get();
            run->linesThrough.set_value(before + lines);
            worker.run = run.get();
            worker.checker.startInput(*run->name, before);
            textio::LineChunkReader reader(worker.checker.codec(), classify::kMaxCheckedLength,
                                           run->encoding);
            reader.feed(run->bytes, worker.checker);
            if (run->last) reader.finish(worker.checker);
            worker.checker.handOn();
        } catch (const Stopped&) {
        } catch (const std::future_error&) {  // the run before was dropped: the pool stops
        } catch (const std::bad_alloc&) {
            worker.checker.flushAfterOutOfMemory();
            outOfMemory = true;
        }
        status = worker.checker.takeStatus();
        worker.run = nullptr;
        // A write that threw left its stream failed; the next run writes anew.
        worker.records.clear();
        worker.messages.clear();
        const std::lock_guard lock(run->mutex);
        run->lines = lines;
        run->status = status;
        run->outOfMemory = outOfMemory;
        run->done = true;
        run->changed.notify_all();
    }
}

}  // namespace numvora::cli
