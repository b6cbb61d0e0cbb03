// Fuzz target: the command numvora-check, in-process as the program runs it,
// on arbitrary bytes as its standard input.
//
// Input layout: byte 0 picks the output encoding (bit 0: code page 932), the
// format (bit 1: csv) and, in its six high bits, n, the size of the reads in
// which standard input arrives: all of it at once for 0, otherwise reads of
// n, 1 and 2n + 1 bytes in turn, which end inside characters, byte-order
// marks and CR LF pairs.  The rest is standard input.
//
// Properties: no crash; the command checked by three threads besides the one
// that reads writes the same bytes on both streams, and ends with the same
// status, as the one thread alone; the exit status is 0, 1 or 2 exactly as the lines
// decide (1 for a line answered "エラー", 2 for a character that code page
// 932 cannot hold, when that is the output encoding; UTF-8 holds them all,
// an unpaired surrogate becoming U+FFFD); standard error has one line for each such line;
// and the list output is exactly the result lines of the input read by one
// reader in the same reads: in code page 932 byte for byte the saved result list's bytes, in
// UTF-8 with the caption's inner line break as LF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "classify/captions.h"
#include "classify/check.h"
#include "classify/result_line.h"
#include "cli/check_command.h"
#include "fuzz/require.h"
#include "tests/support/piecewise_source.h"
#include "tests/support/reference_result_list.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

namespace {

using namespace numvora;

using numvora::fuzz::require;

std::optional<classify::Code> answerFor(std::u16string_view line) {
    if (line.size() > classify::kMaxCheckedLength) return std::nullopt;
    const classify::Outcome outcome = classify::classifyNumber(line);
    if (outcome.error != classify::InputError::None) return std::nullopt;
    return outcome.code;
}

// The input's lines, as the command's reader finds them.
class Collector final : public textio::LineSink {
public:
    void line(const textio::LineText& text, textio::LinePart part) override {
        std::u16string widened;
        current_.append(text.utf16(widened));
        if (part == textio::LinePart::OverLimit) return;
        lines.push_back(std::move(current_));
        current_.clear();
    }
    std::vector<std::u16string> lines;

private:
    std::u16string current_;
};

std::size_t countLines(const std::string& text) {
    return static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

Run runCommand(const std::vector<std::string>& args, const std::string& input,
               const std::vector<std::size_t>& pieceSizes, unsigned checkThreads) {
    testing_support::PiecewiseSource source(input, pieceSizes);
    std::ostringstream out, err;
    cli::CommandStreams streams{source, out, out, err};
    streams.checkThreads = checkThreads;
    Run run;
    run.status = cli::runCheckCommand(args, streams);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool cp932 = (data[0] & 1U) != 0;
    const bool csv = (data[0] & 2U) != 0;
    const std::size_t readSize = data[0] >> 2U;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::size_t> pieceSizes;
    if (readSize > 0) pieceSizes = {readSize, 1, 2 * readSize + 1};

    std::vector<std::string> args{"--encoding", cp932 ? "cp932" : "utf-8", "--format", csv ? "csv" : "list"};
    const Run alone = runCommand(args, input, pieceSizes, 0);
    const Run threaded = runCommand(args, input, pieceSizes, 3);
    require(threaded.status == alone.status, "the same exit status with checking threads");
    require(threaded.out == alone.out, "the same records with checking threads");
    require(threaded.err == alone.err, "the same messages with checking threads");
    const int status = alone.status;

    // What the lines decide, read by one reader in the same reads.
    const std::unique_ptr<textio::Cp932Codec> codec = textio::makeCp932Codec();
    Collector collected;
    testing_support::PiecewiseSource source(input, pieceSizes);
    textio::LineChunkReader reader(*codec);
    textio::readLines(source, reader, collected);
    // Lines read in the encoding other than the input's are named once.
    const std::size_t otherReadingLines = reader.otherReadings().lines > 0 ? 1 : 0;
    const std::vector<std::u16string>& lines = collected.lines;
    std::vector<std::u16string> resultLines;
    std::string expectedUtf8;
    std::size_t errorLines = 0, unwritableLines = 0;
    std::string scratch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::optional<classify::Code> answer = answerFor(lines[i]);
        const std::u16string_view answerText = answer ? classify::captionText(*answer) : classify::kErrorMark;
        if (!answer) ++errorLines;
        resultLines.push_back(classify::resultLine(lines[i], answerText));
        const bool unwritable = cp932 && codec->encode(lines[i], scratch).has_value();
        if (unwritable) ++unwritableLines;
        textio::appendUtf16AsUtf8(resultLines.back(), expectedUtf8);
        expectedUtf8 += '\n';
    }
    const int expectedStatus = unwritableLines > 0 ? 2 : errorLines > 0 ? 1 : 0;
    require(status == expectedStatus, "exit status as the lines decide");
    require(countLines(alone.err) == errorLines + unwritableLines + otherReadingLines,
            "one diagnostic for each line answered or written amiss");

    const std::string& output = alone.out;
    if (csv) {
        require(countLines(output) >= lines.size() + 1, "csv has a header row and a record for every line");
    } else if (unwritableLines == 0) {
        if (cp932) {
            const testing_support::ReferenceList expected =
                testing_support::referenceResultList(resultLines, *codec);
            require(expected.replaced == 0, "result lines encodable");
            require(output == expected.bytes, "code page 932 output is the saved result list's bytes");
        } else {
            std::string expected;
            for (std::size_t at = 0; at < expectedUtf8.size(); ++at) {
                if (expectedUtf8[at] == '\r' && at + 1 < expectedUtf8.size() && expectedUtf8[at + 1] == '\n')
                    continue;
                expected += expectedUtf8[at];
            }
            require(output == expected, "UTF-8 output is the result lines, LF after each");
        }
    }
    return 0;
}
