/*
 * Turns address books into CSV records in the output encoding, or into counts when there is a
 * summary. For each telephone, checkNumber finds the answer and leaves the number's reading in
 * read_, from which check takes the digits, while writeRow encodes the columns before the answer.
 * A book's records gather in out_ and go out after its messages. The header flag and the status
 * outlast a book, the status until takeStatus collects it.
 */
#include "cli/vcard_checker.h"

#include <algorithm>
#include <utility>

#include "classify/check.h"
#include "classify/result_line.h"
#include "classify/written_number.h"
#include "textio/message_words.h"

namespace numvora::cli {

VcardChecker::VcardChecker(const CheckOptions& options, std::ostream& records, Diagnostics& diagnostics,
                           textio::Cp932Codec& codec, AnswerSummary* summary)
    : options_(options),
      records_(records),
      diagnostics_(diagnostics),
      codec_(codec),
      summary_(summary),
      tails_(recordTails(OutputFormat::Csv, options.encoding, NumberColumn::With, codec)) {}

void VcardChecker::check(std::string_view name, textio::HeadKeepingSource& source) {
    // A failed read throws here, before the header counts as written, so the next book still gets
    // it.
    const std::vector<textio::VcardCard> cards = textio::readVcards(source.readAll(), codec_);
    const std::u16string_view lineEnd = lineEndOf(options_.encoding).text;
    if (!headerWritten_ && summary_ == nullptr) {
        headerWritten_ = true;
        row_.assign(kVcardHeader).append(lineEnd);
        writeRow(name, 1);
    }
    for (const textio::VcardCard& card : cards) {
        for (const textio::VcardTelephone& tel : card.telephones) {
            const std::optional<classify::Code> answer = checkNumber(name, tel);
            // max keeps a 2 that writeRow set for an earlier record.
            if (!answer) status_ = std::max(status_, 1);
            if (summary_ != nullptr) {
                summary_->add(answer);
                // Without a row nothing is encoded, so a summary's status is at most 1.
                continue;
            }
            row_.assign(csvField(card.name)).append(u",").append(csvField(tel.type));
            row_.append(u",").append(csvField(tel.number));
            writeRow(name, tel.line);
            out_.append(tails_[classify::answerOf(answer)]);
            if (answer) {
                // read_ still belongs to this telephone; 090-1234-5678 gives 09012345678 here.
                const auto digits = classify::checkedDigits(read_);
                out_.append(digits.data(), digits.size());
            }
            out_.append(lineEndOf(options_.encoding).bytes);
        }
    }
    diagnostics_.flush();
    writeRecordBytes(records_, out_);
    out_.clear();
}

std::optional<classify::Code> VcardChecker::checkNumber(std::string_view name,
                                                        const textio::VcardTelephone& tel) {
    // Returning early leaves the previous number in read_, which check uses only with an answer.
    if (tel.number.size() > classify::kMaxCheckedLength) {
        diagnostics_.reportAtLine(name, tel.line, classify::overMaxCheckedLength("number too long to check"));
        return std::nullopt;
    }
    // Always under the lenient reading: phones write "090-1234-5678".
    const classify::Outcome outcome = checkText(tel.number, true, read_);
    if (outcome.error == classify::InputError::None) return outcome.code;
    diagnostics_.reportAtLine(name, tel.line, messages_[outcome.error]);
    return std::nullopt;
}

// Encodes row_ onto the output; a character that the output cannot hold is
// written as "?" and named.
void VcardChecker::writeRow(std::string_view name, std::size_t line) {
    if (const auto first = textio::appendEncoded(row_, recordBytesOf(options_.encoding), codec_, out_)) {
        diagnostics_.reportAtLine(
            name, line,
            textio::codePointName(first->character) + " cannot be written in code page 932; written as ?");
        status_ = 2;
    }
}

int VcardChecker::takeStatus() { return std::exchange(status_, 0); }

}  // namespace numvora::cli
