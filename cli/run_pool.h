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

    // What the thread that reads calls, while this input's runs are handed
    // on by handOnUntilEnd on another thread:
    // Checks the bytes, which begin at the start of a line and end with a
    // line end (or, last, are the input's last, unended line), in the known
    // encoding; waits while too many runs are in flight.  False once the
    // hand-on has stopped.
    bool give(std::string bytes, textio::LineChunkReader::Encoding encoding, bool last);
    // Waits until every run given is handed on; false once the hand-on has
    // stopped.
    bool waitUntilHandedOn();
    // No more runs come for this input.
    void endOfInput();

    // Hands on the output of each run given, in turn, until endOfInput and
    // the last of them.  Throws OutputFailure, and std::bad_alloc where a
    // worker ran out of memory (after handing on what that run checked);
    // the runs still given are then dropped and give returns false.
    void handOnUntilEnd();
    // The lines of the current input handed on so far.
    std::size_t linesHandedOn() const { return linesHandedOn_; }
    // The highest exit status of the runs handed on, which starts again at 0.
    int takeStatus();

    struct Run;

private:
    struct Worker;
    void work(Worker& worker);
    void stop();
    void handOn(const std::shared_ptr<Run>& run);

    std::ostream& records_;
    std::ostream& messages_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;                           // guards what follows, up to newest_
    std::condition_variable queued_;             // for the workers
    std::condition_variable moved_;              // for the threads that give and hand on
    std::deque<std::shared_ptr<Run>> queue_;     // not yet taken by a worker
    std::deque<std::shared_ptr<Run>> inFlight_;  // given, not yet handed on, oldest first
    bool stopping_ = false;                      // the pool ends
    bool handOnStopped_ = false;                 // the hand-on of this input failed
    bool inputEnded_ = false;
    std::shared_ptr<const std::string> inputName_;
    std::shared_ptr<Run> newest_;  // the run given last, of the current input (the giving thread's)
    std::size_t linesHandedOn_ = 0;
    int status_ = 0;
};

}  // namespace numvora::cli
