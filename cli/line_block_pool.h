// Worker threads that check blocks of whole lines, each with a LineChecker of
// its own, while the thread that reads writes their records and messages
// in input order: the same bytes, in the same order on the two streams, as
// one LineChecker that checks the blocks one after the other and writes its
// output at the end of each.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/line_checker.h"
#include "textio/line_reader.h"

namespace numvora::cli {

class LineBlockPool {
public:
    // beforeEachBlock, where set, runs on a worker before it checks each
    // block (a test makes workers fail with it).
    LineBlockPool(unsigned workers, const CheckOptions& options, std::ostream& records,
                  std::ostream& messages, const std::function<void()>& beforeEachBlock = {});
    LineBlockPool(const LineBlockPool&) = delete;
    LineBlockPool& operator=(const LineBlockPool&) = delete;
    // Stops the workers; output not yet written is dropped.
    ~LineBlockPool();

    // The blocks that follow are of the input named name, from its first line.
    void startInput(const std::string& name);

    // What the thread that reads calls, while this input's blocks are
    // written by writeUntilEnd on another thread:
    // Checks the bytes, which begin at the start of a line and end with a
    // line end (or, last, are the input's last, unended line), in the known
    // encoding; waits while too many blocks are in flight.  False once the
    // writing has stopped.
    bool submit(std::string bytes, textio::LineChunkReader::Reading reading, bool last);
    // Waits until every block submitted is written; false once the writing
    // has stopped.
    bool waitUntilWritten();
    // No more blocks come for this input.
    void endOfInput();

    // Writes the output of each block submitted, in turn, until endOfInput and
    // the last of them.  Throws OutputFailure, and what a worker's check
    // threw (std::bad_alloc where memory ran out), after writing what that
    // block checked; the blocks still submitted are then dropped and submit
    // returns false.
    void writeUntilEnd();
    // The lines of the current input written so far.
    std::size_t linesWritten() const { return linesWritten_; }
    // Those of them read in the encoding other than the input's.
    const textio::OtherReadings& otherReadings() const { return otherReadings_; }
    // The highest exit status of the blocks written, which starts again at 0.
    int takeStatus();

    struct Block;

private:
    struct Worker;
    void work(Worker& worker) noexcept;
    static void check(Worker& worker, Block& block);
    void stop();
    void write(const std::shared_ptr<Block>& block);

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
    std::shared_ptr<const std::string> inputName_;
    std::shared_ptr<Block> newest_;  // the block submitted last, of the current input (the reading thread's)
    std::size_t linesWritten_ = 0;
    textio::OtherReadings otherReadings_;
    int status_ = 0;
};

}  // namespace numvora::cli
