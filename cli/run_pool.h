// Worker threads that check runs of whole lines, each with a LineChecker of
// its own, while the thread that reads hands their records and messages on
// in input order: the same bytes, in the same order on the two streams, as
// one LineChecker that checks the runs one after the other and hands on its
// output at the end of each.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/line_checker.h"
#include "textio/line_reader.h"

namespace numvora::cli {

class RunPool {
public:
    RunPool(unsigned workers, const CheckOptions& options, std::ostream& records, std::ostream& messages);
    RunPool(const RunPool&) = delete;
    RunPool& operator=(const RunPool&) = delete;
    // Stops the workers; output not yet handed on is dropped.
    ~RunPool();

    // The runs that follow are of the input named name, from its first line.
    void startInput(const std::string& name);
    // Checks bytes that begin at the start of a line and end with a line end
    // (or, last, the input's last, unended line), in the known encoding.
    // Hands on the output of the oldest runs while too many are in flight.
    // Throws OutputFailure, and std::bad_alloc where a worker ran out of
    // memory (after handing on what that run checked).
    void check(std::string bytes, textio::LineChunkReader::Encoding encoding, bool last);
    // Hands on the output of every run given so far.
    void handOnAll();
    // The lines of the current input given so far, once handed on.
    std::size_t linesHandedOn() const { return linesHandedOn_; }
    // The highest exit status of the runs handed on, which starts again at 0.
    int takeStatus();

    struct Run;

private:
    struct Worker;
    void work(Worker& worker);
    void stop();
    void handOnOldest();

    std::ostream& records_;
    std::ostream& messages_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;  // guards queue_ and stopping_
    std::condition_variable queued_;
    std::deque<std::shared_ptr<Run>> queue_;  // not yet taken by a worker
    bool stopping_ = false;
    std::deque<std::shared_ptr<Run>> inFlight_;  // given, not yet handed on, oldest first
    std::shared_ptr<const std::string> inputName_;
    std::shared_ptr<Run> newest_;  // the run given last, of the current input
    std::size_t linesHandedOn_ = 0;
    int status_ = 0;
};

}  // namespace numvora::cli
