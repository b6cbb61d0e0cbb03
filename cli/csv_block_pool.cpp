#include "cli/csv_block_pool.h"

#include <future>
#include <utility>

#include "classify/check.h"
#include "cli/callback_stream.h"
#include "cli/thread_join.h"
#include "textio/csv_reader.h"

namespace numvora::cli {
namespace {

// Blocks submitted and not yet taken, for each worker: enough to keep every
// worker busy while the oldest is written.
constexpr std::size_t kBlocksInFlightPerWorker = 2;

}  // namespace

struct CsvBlockPool::Task {
    std::string bytes;
    Reading reading;
    std::size_t linesBefore = 0;
    CsvColumns columns;
    std::string name;
    std::promise<CsvBlockOutput> done;
    std::future<CsvBlockOutput> output = done.get_future();
};

struct CsvBlockPool::Worker {
    Worker(const CheckOptions& options, const CsvOptions& csv, bool summary,
           std::function<void()> beforeBlock)
        : codec(textio::makeCp932Codec()),
          records([this](std::string_view bytes) { holdRecords(bytes); }),
          messages([this](std::string_view bytes) { messagesHeld.append(bytes); }),
          diagnostics(messages),
          checker(options, csv, records, diagnostics, *codec, summary ? &tally : nullptr),
          delimiter(csv.delimiter),
          beforeEachBlock(std::move(beforeBlock)) {}

    // Adds the records, after the messages held since the last, to the
    // block's output; records that cannot be held take their messages with
    // them.
    void holdRecords(std::string_view bytes) {
        const std::size_t before = output.messages.size();
        try {
            output.messages.append(messagesHeld);
            output.records.append(bytes);
        } catch (...) {
            output.messages.resize(before);
            messagesHeld.clear();
            throw;
        }
        messagesHeld.clear();
    }
    // The messages held at the end of a block, whose records are held
    // already; lost where memory has run out.
    void holdLastMessages() noexcept {
        try {
            output.messages.append(messagesHeld);
        } catch (...) {
        }
        messagesHeld.clear();
    }

    std::unique_ptr<textio::Cp932Codec> codec;
    CsvBlockOutput output;  // of the block being checked
    std::string messagesHeld;
    CallbackStream records;
    CallbackStream messages;
    Diagnostics diagnostics;
    AnswerSummary tally;
    CsvChecker checker;
    std::optional<char16_t> delimiter;
    std::function<void()> beforeEachBlock;
    std::thread thread;
};

CsvBlockPool::CsvBlockPool(unsigned workers, const CheckOptions& options, const CsvOptions& csv,
                           const textio::Cp932RoundTrip& roundTrip, bool summary,
                           const std::function<void()>& beforeEachBlock)
    : roundTrip_(roundTrip) {
    try {
        for (unsigned i = 0; i < workers; ++i)
            workers_.push_back(std::make_unique<Worker>(options, csv, summary, beforeEachBlock));
        for (auto& worker : workers_)
            worker->thread = std::thread([this, &worker = *worker] { work(worker); });
    } catch (...) {
        stop();
        throw;
    }
}

CsvBlockPool::~CsvBlockPool() { stop(); }

void CsvBlockPool::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        takingStopped_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    moved_.notify_all();
    for (auto& worker : workers_) joinThread(worker->thread);
}

void CsvBlockPool::startInput() {
    const std::lock_guard lock(mutex_);
    takingStopped_ = false;
    inputEnded_ = false;
}

bool CsvBlockPool::submit(std::string block, Reading reading, std::size_t linesBefore, CsvColumns columns,
                          const std::string& name) {
    auto task = std::make_shared<Task>();
    task->bytes = std::move(block);
    task->reading = reading;
    task->linesBefore = linesBefore;
    task->columns = columns;
    task->name = name;
    {
        std::unique_lock lock(mutex_);
        moved_.wait(lock, [&] {
            return takingStopped_ || inFlight_.size() < kBlocksInFlightPerWorker * workers_.size();
        });
        if (takingStopped_) return false;
        inFlight_.push_back(task);
        queue_.push_back(std::move(task));
    }
    queued_.notify_one();
    moved_.notify_all();
    return true;
}

bool CsvBlockPool::waitUntilTaken() {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return takingStopped_ || inFlight_.empty(); });
    return !takingStopped_;
}

void CsvBlockPool::endOfInput() {
    {
        const std::lock_guard lock(mutex_);
        inputEnded_ = true;
    }
    moved_.notify_all();
}

std::optional<CsvBlockOutput> CsvBlockPool::take() {
    std::shared_ptr<Task> task;
    {
        std::unique_lock lock(mutex_);
        moved_.wait(lock, [&] { return inputEnded_ || !inFlight_.empty(); });
        // Blocks still in flight when the input ends are handed out first; only then does the
        // caller get nothing.
        if (inFlight_.empty()) return std::nullopt;
        task = std::move(inFlight_.front());
        inFlight_.pop_front();
    }
    moved_.notify_all();
    // Waits without mutex_, which the workers need to pick up the very block awaited here.
    return task->output.get();
}

void CsvBlockPool::stopTaking() {
    {
        const std::lock_guard lock(mutex_);
        takingStopped_ = true;
    }
    moved_.notify_all();
}

// Whatever a block's check throws ends it, and goes with its output to the
// thread that takes it, which throws it again there: nothing is thrown out
// of a worker's thread.  Only taking a task (std::mutex::lock, which fails
// only on a deadlock) is outside the check; should it ever fail, the worker
// ends and the others go on.
void CsvBlockPool::work(Worker& worker) noexcept {
    try {
        for (;;) {
            std::shared_ptr<Task> task;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task->done.set_value(check(worker, *task));
        }
    } catch (...) {
    }
}

CsvBlockOutput CsvBlockPool::check(Worker& worker, Task& task) const noexcept {
    worker.output = {};
    worker.messagesHeld.clear();
    try {
        if (worker.beforeEachBlock) worker.beforeEachBlock();
        worker.checker.continueInput(task.name, task.columns);
        textio::LineChunkReader lines(*worker.codec, classify::kMaxCheckedLength, task.reading);
        lines.reportLineEnds();
        lines.keepBytes(roundTrip_);
        textio::CsvReader reader(lines, worker.delimiter, worker.checker, classify::kMaxCheckedLength,
                                 task.linesBefore);
        lines.feed(task.bytes, reader);
        lines.finish(reader);
        reader.finish();
        worker.output.otherReadings.add(lines.otherReadings(), task.linesBefore);
        worker.checker.flush();
    } catch (...) {
        worker.output.failure = std::current_exception();
        // A write that threw left its stream failed.
        worker.records.clear();
        worker.messages.clear();
        // Messages held for records that cannot be are not said.
        if (!worker.checker.flushAfterFailure()) worker.messagesHeld.clear();
    }
    worker.holdLastMessages();
    worker.records.clear();
    worker.messages.clear();
    worker.output.status = worker.checker.takeStatus();
    worker.output.longer = worker.checker.takeLongerRecords();
    worker.output.summary = std::exchange(worker.tally, {});
    return std::move(worker.output);
}

}  // namespace numvora::cli
