/*
 * Checks blocks of input for a worker, as plain lines or as CSV records, and collects what was
 * found along the way. check can run for several blocks before takeFindings, which hands the
 * findings over and leaves the job's collections empty for the next ones. Findings::add merges the
 * findings of later blocks into earlier ones, keeping the highest status.
 */
#include "cli/block_jobs.h"

#include <algorithm>
#include <utility>

#include "classify/check.h"
#include "textio/csv_reader.h"

namespace numvora::cli {

void LineBlockJob::Findings::add(const Findings& later) {
    status = std::max(status, later.status);
    // These line positions already count from the input's first line, so they are not shifted
    // again.
    otherReadings.add(later.otherReadings, 0);
}

LineBlockJob::LineBlockJob(std::ostream& records, std::ostream& messages, const CheckOptions& options)
    : checker_(options, records, messages, CsvHeader::Without) {}

void LineBlockJob::check(const Input& input, std::string_view bytes, textio::LineChunkReader::Reading reading,
                         bool last, std::size_t linesBefore) {
    checker_.startInput(input.name, linesBefore);
    textio::LineChunkReader reader(checker_.codec(), classify::kMaxCheckedLength, reading);
    reader.feed(bytes, checker_);
    // Only the input's last block ends the reading; after any other block more lines follow.
    if (last) reader.finish(checker_);
    otherReadings_.add(reader.otherReadings(), linesBefore);
    checker_.flush();
}

LineBlockJob::Findings LineBlockJob::takeFindings() {
    return {checker_.takeStatus(), std::exchange(otherReadings_, {})};
}

void CsvBlockJob::Findings::add(const Findings& later) {
    status = std::max(status, later.status);
    otherReadings.add(later.otherReadings, 0);
    longer.add(later.longer);
    summary.add(later.summary);
}

// checker_ is given diagnostics_, *codec_ and the address of tally_, so those members must stay
// declared ahead of it in the class: members are built in the order of their declaration.
CsvBlockJob::CsvBlockJob(std::ostream& records, std::ostream& messages, const CheckOptions& options,
                         const CsvOptions& csv, const textio::Cp932RoundTrip& roundTrip, bool summary)
    : roundTrip_(roundTrip),
      codec_(textio::makeCp932Codec()),
      diagnostics_(messages),
      checker_(options, csv, records, diagnostics_, *codec_, summary ? &tally_ : nullptr),
      delimiter_(csv.delimiter) {}

// Every block ends with a whole record but the input's last, which the
// reader ends: a block is read as an input of its own would be.
void CsvBlockJob::check(const Input& input, std::string_view bytes, textio::LineChunkReader::Reading reading,
                        bool /*last*/, std::size_t linesBefore) {
    checker_.continueInput(input.name, input.columns);
    textio::LineChunkReader lines(*codec_, classify::kMaxCheckedLength, reading);
    lines.reportLineEnds();
    lines.keepBytes(roundTrip_);
    textio::CsvReader reader(lines, delimiter_, checker_, classify::kMaxCheckedLength, linesBefore);
    lines.feed(bytes, reader);
    // The line reader finishes first, since text it still holds goes to the CSV reader, which can
    // then close the last record.
    lines.finish(reader);
    reader.finish();
    otherReadings_.add(lines.otherReadings(), linesBefore);
    checker_.flush();
}

CsvBlockJob::Findings CsvBlockJob::takeFindings() {
    return {checker_.takeStatus(), std::exchange(otherReadings_, {}), checker_.takeLongerRecords(),
            std::exchange(tally_, {})};
}

}  // namespace numvora::cli
