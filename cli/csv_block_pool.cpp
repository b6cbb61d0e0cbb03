#include "cli/csv_block_pool.h"

#include <future>
#include <sstream>
#include <utility>

#include "classify/check.h"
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
    std::size_t columnIndex = 0;
    std::string name;
    std::promise<CsvBlockOutput> done;
    std::future<CsvBlockOutput> output = done.get_future();
};

struct CsvBlockPool::Worker {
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

CsvBlockPool::CsvBlockPool(unsigned workers, const CheckOptions& options, const CsvOptions& csv,
                           bool summary) {
    try {
        for (unsigned i = 0; i < workers; ++i)
            workers_.push_back(std::make_unique<Worker>(options, csv, summary));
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
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) worker->thread.join();
    }
}

void CsvBlockPool::startInput() {
    const std::lock_guard lock(mutex_);
    takingStopped_ = false;
    inputEnded_ = false;
}

bool CsvBlockPool::submit(std::string block, Reading reading, std::size_t linesBefore,
                          std::size_t columnIndex, const std::string& name) {
    auto task = std::make_shared<Task>();
    task->bytes = std::move(block);
    task->reading = reading;
    task->linesBefore = linesBefore;
    task->columnIndex = columnIndex;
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
        if (inFlight_.empty()) return std::nullopt;
        task = std::move(inFlight_.front());
        inFlight_.pop_front();
    }
    moved_.notify_all();
    return task->output.get();
}

void CsvBlockPool::stopTaking() {
    {
        const std::lock_guard lock(mutex_);
        takingStopped_ = true;
    }
    moved_.notify_all();
}

void CsvBlockPool::work(Worker& worker) {
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        CsvBlockOutput output;
        try {
            worker.checker.continueInput(task->name, task->columnIndex);
            textio::LineChunkReader lines(*worker.codec, classify::kMaxCheckedLength, task->reading);
            lines.reportLineEnds();
            textio::CsvReader reader(lines, worker.delimiter, worker.checker, classify::kMaxCheckedLength,
                                     task->linesBefore);
            lines.feed(task->bytes, reader);
            lines.finish(reader);
            reader.finish();
            output.otherReadings.add(lines.otherReadings(), task->linesBefore);
            worker.checker.flush();
        } catch (const std::bad_alloc&) {
            worker.checker.flushAfterOutOfMemory();
            output.outOfMemory = true;
        }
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
