// One invocation of the command, once its options are read: checks each
// input in turn, on worker threads where the input allows, and writes the
// records, the messages and the summary.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/answer_summary.h"
#include "cli/block_jobs.h"
#include "cli/command_streams.h"
#include "cli/csv_checker.h"
#include "cli/line_checker.h"
#include "cli/ordered_block_pool.h"
#include "cli/output_text.h"
#include "cli/vcard_checker.h"
#include "textio/block_cutter.h"
#include "textio/line_reader.h"
#include "textio/vcard_reader.h"

namespace numvora::cli {

// The name that reads standard input.
inline constexpr std::string_view kStandardInput = "-";

struct CommandOptions {
    OutputEncoding encoding = OutputEncoding::Utf8;
    bool encodingGiven = false;  // --encoding, else CSV takes its input's form
    OutputFormat format = OutputFormat::List;
    bool help = false;
    bool version = false;
    bool lenient = false;
    textio::UnmarkedReading unmarked = textio::UnmarkedReading::Auto;
    bool summary = false;
    std::optional<CsvOptions> csv;  // --column: the inputs are CSV
    std::vector<std::string> files;
};

class CheckSession {
public:
    CheckSession(const CommandOptions& options, const CommandStreams& streams);

    // A CSV input's header did not name the column: nothing more is read.
    bool stopped() const { return stopped_; }
    // Checks the input of that name (kStandardInput: standard input).
    void checkInput(const std::string& name);
    // Writes what is left and the summary; the exit status.
    int finish();

    void reportOutputFailure(std::string_view what) { checker_.report("standard output", what); }
    // Writes what was checked before memory ran out or the check failed.
    void flushAfterFailure() noexcept;

private:
    void checkSource(const std::string& name, textio::ByteSource& input,
                     const std::optional<textio::FileIdentity>& identity);
    void readCsv(const std::string& name, textio::ByteSource& source);
    void readCsvRecords(const std::string& name, textio::ByteSource& source);
    void takeCsvForm(const CsvForm& form);
    void readVcard(const std::string& name, textio::HeadKeepingSource& source);
    void readCsvWithOneReader(textio::ByteSource& source, textio::LineChunkReader& lines,
                              std::size_t linesBefore, std::string_view given, bool atEnd = false);
    bool readCsvInBlocks(const std::string& name, textio::ByteSource& source);
    void readWithOneReader(textio::ByteSource& source, textio::LineChunkReader& reader,
                           std::size_t linesBefore);
    bool readLinesInBlocks(const std::string& name, textio::ByteSource& source);

    template <class Job, class... JobArguments>
    bool havePool(std::optional<OrderedBlockPool<Job>>& pool, unsigned workers, std::ostream& records,
                  const JobArguments&... jobArguments);
    // How the reading of an input in blocks ended.
    struct BlocksRead {
        bool oneReaderFromHere = false;  // one reader goes on from the cutter's rest
        bool atEnd = false;
    };
    template <class Job>
    using FirstBlockCheck = std::function<std::shared_ptr<const typename Job::Input>(
        const std::string& block, textio::LineChunkReader::Reading reading)>;
    template <class Job>
    std::optional<BlocksRead> readInBlocks(std::optional<OrderedBlockPool<Job>>& pool,
                                           textio::ByteSource& source, textio::BlockCutter& cutter,
                                           std::shared_ptr<const typename Job::Input> input,
                                           const FirstBlockCheck<Job>& checkFirstBlock = {});
    // What the blocks of an input found, once they are written.
    void addFindings(const LineBlockJob::Findings& findings);
    void addFindings(const CsvBlockJob::Findings& findings);

    CheckOptions options_;
    textio::UnmarkedReading unmarked_;
    const CommandStreams& streams_;
    LineChecker checker_;
    std::optional<AnswerSummary> summary_;
    // The CSV records' stream: out, or out through the mark and the form of
    // the first input's encoding where that is marked and --encoding is not
    // given.
    std::optional<EncodedRecordBuffer> formBuffer_;
    std::optional<std::ostream> formStream_;
    std::ostream* csvRecords_;
    std::optional<OutputEncoding> fixedEncoding_;  // the CSV output's, when not the input's
    bool csvFormTaken_ = false;
    std::optional<CsvChecker> csv_;
    std::optional<VcardChecker> vcard_;  // made at the first address book
    std::optional<char16_t> delimiter_;
    std::optional<CsvOptions> csvOptions_;
    // Which code page 932 bytes the CSV readers copy undecoded; shared by
    // the workers, which only read it.
    std::optional<textio::Cp932RoundTrip> roundTrip_;
    std::optional<OrderedBlockPool<CsvBlockJob>> csvPool_;
    bool stopped_ = false;
    // The line mode's CSV header has gone out (or been dropped): it goes out
    // before the records of the first input read as lines or CSV, and not at
    // all before an address book's own.
    bool headerHandled_ = false;
    void handOnLinesHeader();
    std::optional<OrderedBlockPool<LineBlockJob>> linePool_;
    bool threadsUnavailable_ = false;
    textio::OtherReadings otherReadings_;  // of the input being read
};

}  // namespace numvora::cli
