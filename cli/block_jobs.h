// What a worker of the ordered block pool checks a block with, in each mode:
// a LineChecker of its own for blocks of lines, a CsvChecker of its own for
// blocks of CSV records after a header already read.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/answer_summary.h"
#include "cli/csv_checker.h"
#include "cli/line_checker.h"
#include "textio/cp932_round_trip.h"
#include "textio/line_encoding.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"

namespace numvora::cli {

class LineBlockJob {
public:
    struct Input {
        std::string name;
    };
    struct Findings {
        int status = 0;
        textio::OtherReadings otherReadings;  // counted from the input's first line

        void add(const Findings& later);
    };

    LineBlockJob(std::ostream& records, std::ostream& messages, const CheckOptions& options);

    void check(const Input& input, std::string_view bytes, textio::LineChunkReader::Reading reading,
               bool last, std::size_t linesBefore);
    bool flushAfterFailure() noexcept { return checker_.flushAfterFailure(); }
    Findings takeFindings();

private:
    LineChecker checker_;
    textio::OtherReadings otherReadings_;
};

class CsvBlockJob {
public:
    struct Input {
        std::string name;
        CsvColumns columns;  // where the header placed the field
    };
    struct Findings {
        int status = 0;
        textio::OtherReadings otherReadings;  // counted from the input's first line
        LongerRecords longer;
        AnswerSummary summary;

        void add(const Findings& later);
    };

    // The checker counts its answers, in place of writing records, where
    // summary is set.  The reader keeps the bytes that roundTrip keeps.
    CsvBlockJob(std::ostream& records, std::ostream& messages, const CheckOptions& options,
                const CsvOptions& csv, const textio::Cp932RoundTrip& roundTrip, bool summary);

    void check(const Input& input, std::string_view bytes, textio::LineChunkReader::Reading reading,
               bool last, std::size_t linesBefore);
    bool flushAfterFailure() noexcept { return checker_.flushAfterFailure(); }
    Findings takeFindings();

private:
    const textio::Cp932RoundTrip& roundTrip_;
    std::unique_ptr<textio::Cp932Codec> codec_;
    Diagnostics diagnostics_;
    AnswerSummary tally_;
    CsvChecker checker_;
    std::optional<char16_t> delimiter_;
    textio::OtherReadings otherReadings_;
};

}  // namespace numvora::cli
