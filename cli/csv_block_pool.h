// CSV input checked on worker threads: blocks of whole records, each
// checked by a worker with a CsvChecker of its own, whose records and
// messages are taken in input order, the messages of each block before its
// records: the same bytes as one checker that checks the blocks one after
// the other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/answer_summary.h"
#include "cli/csv_checker.h"
#include "textio/line_reader.h"

namespace numvora::cli {

// What a worker made of one block.
struct CsvBlockOutput {
    std::string records;
    std::string messages;
    int status = 0;
    AnswerSummary summary;
    std::exception_ptr failure;  // the check ended so, after this output
    LongerRecords longer;
    textio::OtherReadings otherReadings;  // counted from the input's first line
};

class CsvBlockPool {
public:
    // Each worker's checker checks the column that submit names, of records that
    // follow a header already read.
    // beforeEachBlock, where set, runs on a worker before it checks each
    // block (a test makes workers fail with it).
    // Their readers keep the bytes that roundTrip keeps, which must outlive
    // the pool.
    CsvBlockPool(unsigned workers, const CheckOptions& options, const CsvOptions& csv,
                 const textio::Cp932RoundTrip& roundTrip, bool summary,
                 const std::function<void()>& beforeEachBlock = {});
    CsvBlockPool(const CsvBlockPool&) = delete;
    CsvBlockPool& operator=(const CsvBlockPool&) = delete;
    ~CsvBlockPool();

    using Reading = textio::LineChunkReader::Reading;

    // The blocks that follow are of a new input.
    void startInput();

    // What the thread that reads calls, while another takes the output:
    // Checks the block, whose first line is linesBefore + 1, of the input
    // name; waits while as many blocks are submitted and not yet taken as
    // keep the workers busy.  False once the taking has stopped.
    bool submit(std::string block, Reading reading, std::size_t linesBefore, CsvColumns columns,
                const std::string& name);
    // Waits until every block submitted is taken; false once the taking has
    // stopped.
    bool waitUntilTaken();
    // No more blocks come for this input.
    void endOfInput();

    // The output of the oldest block submitted, waiting for it; nothing once
    // the input has ended and every block is taken.
    std::optional<CsvBlockOutput> take();
    // The output is not taken any more: submit returns false.
    void stopTaking();

private:
    struct Worker;
    struct Task;
    void work(Worker& worker) noexcept;
    CsvBlockOutput check(Worker& worker, Task& task) const noexcept;
    void stop();

    const textio::Cp932RoundTrip& roundTrip_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;                            // guards what follows
    std::condition_variable queued_;              // for the workers
    std::condition_variable moved_;               // for the threads that submit and take
    std::deque<std::shared_ptr<Task>> queue_;     // not yet taken by a worker
    std::deque<std::shared_ptr<Task>> inFlight_;  // submitted, not yet taken, oldest first
    bool stopping_ = false;
    bool takingStopped_ = false;
    bool inputEnded_ = false;
};

}  // namespace numvora::cli
