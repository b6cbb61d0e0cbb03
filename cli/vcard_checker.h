// The check of a vCard address book's telephone numbers: every TEL of every
// card gets a CSV record (the card's name, the number's type, the number as
// written, the answer and the eleven digits checked), under the reading of
// numbers as people write them, since phones write "090-1234-5678".
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/answer_summary.h"
#include "cli/line_checker.h"
#include "cli/number_check.h"
#include "textio/record_bytes.h"
#include "textio/text_codec.h"
#include "textio/vcard_reader.h"

namespace numvora::cli {

// The header of the records; the last two columns are named as the CSV
// mode names the columns it adds.
inline constexpr std::u16string_view kVcardHeader = u"name,type,tel,answer,number";

class VcardChecker {
public:
    // With a summary, the answers are counted there and no record is
    // written.
    VcardChecker(const CheckOptions& options, std::ostream& records, Diagnostics& diagnostics,
                 textio::Cp932Codec& codec, AnswerSummary* summary);

    // Reads the whole book from source and writes its messages, then its
    // records; the header goes out before the first book's.  Throws
    // textio::ReadFailure.
    void check(std::string_view name, textio::HeadKeepingSource& source);
    int takeStatus();

private:
    std::optional<classify::Code> checkNumber(std::string_view name, const textio::VcardTelephone& tel);
    void writeRow(std::string_view name, std::size_t line);

    CheckOptions options_;
    std::ostream& records_;
    Diagnostics& diagnostics_;
    textio::Cp932Codec& codec_;
    AnswerSummary* summary_;
    textio::AnswerBytes tails_;  // ",ANSWER," before the number
    InputErrorMessages messages_;
    bool headerWritten_ = false;
    std::u16string row_;
    std::u16string read_;  // the number as the lenient reading gives it
    std::string out_;
    int status_ = 0;
};

}  // namespace numvora::cli
