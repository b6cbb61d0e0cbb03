// The form of a CSV input, learnt from its first bytes before any of its
// records is written, so that the output can take the same form: the
// encoding and its mark, the delimiter and the line end of its records.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <string>

#include "cli/output_encoding.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"

namespace numvora::cli {

// How a CSV input is read and what of the output's form is fixed already.
struct CsvHeadReading {
    std::optional<char16_t> delimiter;  // --delimiter; else the input's encoding says
    textio::UnmarkedReading unmarked = textio::UnmarkedReading::Auto;
    // The output's encoding when not the input's (--encoding, or a
    // terminal): it also says the mark and the line end.
    std::optional<OutputEncoding> encoding;
};

// The first bytes of a CSV input, as read, and the form they show.
struct CsvHead {
    std::string bytes;
    CsvForm form;
    std::exception_ptr readFailure;  // what stopped the reading, if anything did
};

// The most that is read ahead to learn an input's encoding.
inline constexpr std::size_t kCsvHeadLimit = textio::kReadPieceSize;

// The form of an input read in this encoding, which started with a UTF-8
// mark or not, and whose first record ended so (nothing: it had no line
// end).  An input that is ASCII as far as it was read is UTF-8.  Without a
// line end, the line end is the one spreadsheets write in that encoding:
// CR LF, but LF for UTF-8 without a mark.
CsvForm csvFormOf(textio::LineChunkReader::Encoding encoding, bool utf8Mark,
                  std::optional<textio::LineEnd> firstRecordEnd, const CsvHeadReading& reading);

// Reads the head of an input: up to the end of its first record and, unless
// reading.encoding is given or the input is a terminal, on until its
// encoding is known (a mark, or the reading of the first character that is
// not ASCII), kCsvHeadLimit bytes are held, or the input ends.  A read
// failure ends the head; it is kept for the reading that follows.
CsvHead readCsvHead(textio::ByteSource& source, const CsvHeadReading& reading, textio::Cp932Codec& codec);

// An input whose head was read: its bytes first, then the rest of it, and
// then the failure that ended the head, if one did.
class HeadThenRest final : public textio::ByteSource {
public:
    HeadThenRest(CsvHead& head, textio::ByteSource& rest) : head_(head), rest_(rest) {}
    std::size_t read(std::span<char> buffer) override;
    bool wouldWait() override {
        return given_ == head_.bytes.size() && !head_.readFailure && rest_.wouldWait();
    }
    bool isTerminal() override { return rest_.isTerminal(); }

private:
    CsvHead& head_;
    textio::ByteSource& rest_;
    std::size_t given_ = 0;
};

}  // namespace numvora::cli
