// numvora-check --lenient: a list of numbers written as people write them,
// in code page 932 with CR LF, answered as the bare numbers are.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "classify/captions.h"
#include "classify/check.h"
#include "classify/result_line.h"
#include "cli/check_command.h"
#include "tests/support/command_runner.h"
#include "tests/support/reference_result_list.h"
#include "tests/support/written_forms.h"
#include "textio/text_codec.h"

namespace numvora::cli {
namespace {

using testing_support::CommandResult;
using testing_support::runCommand;

using testing_support::WrittenForm;

// The list writes every form in turn but the last: bare full-width digits,
// which the check reads without --lenient too.
static_assert(static_cast<WrittenForm>(testing_support::kWrittenForms - 1) == WrittenForm::FullWidthDigits);
constexpr unsigned kFormsOfTheList = testing_support::kWrittenForms - 1;

// The two vectors run in parallel: index i in both describes line i + 1 of the encoded text. Each
// push to one needs its push to the other, blank and header rows included.
struct WrittenList {
    std::vector<std::u16string> written;
    std::vector<std::u16string> bare;  // empty where the line is no number
    std::string cp932;                 // the file: code page 932, CR LF
};

WrittenList makeWrittenList() {
    std::mt19937 random(12);
    WrittenList list;
    list.written.emplace_back(u"携帯電話番号");  // a header row, as exported
    list.bare.emplace_back();
    for (unsigned i = 0; i < 330; ++i) {
        const std::u16string bare = testing_support::randomBareNumber(random);
        list.written.push_back(
            testing_support::writtenForm(bare, static_cast<WrittenForm>(i % kFormsOfTheList)));
        list.bare.push_back(bare);
        if (i % 97 == 96) {  // now and then a blank row
            list.written.emplace_back();
            list.bare.emplace_back();
        }
    }
    auto codec = textio::makeCp932Codec();
    for (const auto& line : list.written) {
        EXPECT_FALSE(codec->encode(line, list.cp932).has_value());
        list.cp932 += "\r\n";
    }
    return list;
}

// Takes the expected answer from the bare digits, never from the written form, so the lenient
// reading is not tested against itself. An empty string stands for a refused line.
std::u16string_view answerFor(std::u16string_view bare) {
    if (bare.empty()) return classify::kErrorMark;
    const classify::Outcome outcome = classify::classifyNumber(bare);
    EXPECT_EQ(outcome.error, classify::InputError::None);
    return classify::captionText(outcome.code);
}

TEST(Lenient, AWrittenListIsAnsweredAsItsBareNumbersAre) {
    const WrittenList list = makeWrittenList();
    std::vector<std::u16string> expected;
    for (std::size_t i = 0; i < list.written.size(); ++i) {
        // The line keeps the number as it was written; only the answer comes from the bare digits.
        expected.push_back(classify::resultLine(list.written[i], answerFor(list.bare[i])));
    }
    auto codec = textio::makeCp932Codec();
    const testing_support::ReferenceList saved = testing_support::referenceResultList(expected, *codec);
    ASSERT_EQ(saved.replaced, 0U);

    const CommandResult r = runCommand({"--lenient", "--encoding", "cp932"}, list.cp932);
    EXPECT_EQ(r.out, saved.bytes);
    // Only the header and the blank rows are refused.
    EXPECT_EQ(r.err,
              "numvora-check: -:1: 数字を入力してください。\n"
              "numvora-check: -:99: 数字を入力してください。\n"
              "numvora-check: -:197: 数字を入力してください。\n"
              "numvora-check: -:295: 数字を入力してください。\n");
    // One refused line is enough for status 1, though the other 330 were answered.
    EXPECT_EQ(r.status, 1);

    // Without the option, every line but the bare numbers is refused.
    const CommandResult plain = runCommand({"--encoding", "cp932"}, list.cp932);
    std::size_t bareLines = 0;
    for (std::size_t i = 0; i < list.written.size(); ++i) {
        // Blank rows have equal, empty entries in both vectors but are refused, hence the test for
        // emptiness. That leaves the 15 lines of form 0.
        if (!list.bare[i].empty() && list.written[i] == list.bare[i]) ++bareLines;
    }
    // Each refused line writes one message ending in a line feed, so 334 - 15 = 319 are expected.
    EXPECT_EQ(static_cast<std::size_t>(std::count(plain.err.begin(), plain.err.end(), '\n')),
              list.written.size() - bareLines);
}

// The fields of RFC 4180 records with LF line ends.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // Starts with one row holding one empty field, so back() is valid from the first character on.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote; skipping the second
            // keeps it from closing the field. "x""y" becomes x"y.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                rows.back().back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Commas and line breaks inside quotes are data, which keeps a two-line caption in
                // one field.
                rows.back().back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else {
            rows.back().back() += c;
        }
    }
    // The line feed after the last record has already opened a new row; with nothing in it, it is
    // dropped. Empty text therefore gives no rows.
    if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
    return rows;
}

TEST(Lenient, CsvGivesTheNumberThatWasChecked) {
    const WrittenList list = makeWrittenList();
    const auto rows = parseCsv(runCommand({"--lenient", "--format", "csv"}, list.cp932).out);
    // One row more than the list has lines, for the column names; the loop below indexes rows on
    // the strength of this.
    ASSERT_EQ(rows.size(), list.written.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"line", "answer", "number"}));
    for (std::size_t i = 0; i < list.bare.size(); ++i) {
        ASSERT_EQ(rows[i + 1].size(), 3U) << i;
        // Narrowing to char is lossless because bare holds only ASCII digits. For the header and
        // blank rows it is empty, so the number field must be present but empty.
        EXPECT_EQ(rows[i + 1][2], std::string(list.bare[i].begin(), list.bare[i].end())) << i;
    }

    // Quoting, the two-line caption and an error row, in code page 932.
    const CommandResult r =
        runCommand({"--lenient", "--format=csv", "--encoding=cp932"}, "020-4631-2345\n090,1234,5678\n");
    // The input ends its lines with LF, yet the records, and the break inside the quoted caption,
    // come out with CR LF. Commas are not accepted as separators even in the lenient reading, so
    // the second line is quoted, refused and left without a number.
    EXPECT_EQ(
        r.out,
        "line,answer,number\r\n"
        "020-4631-2345,\"\x93\x8C\x8B\x9E\x83\x45\x83\x46\x83\x75\x83\x8A\x83\x93\x83\x4E\r\n"
        "(\x93\x8C\x8B\x9E\x81\x41\x90\x5F\x93\xDE\x90\xEC\x81\x41\x90\xE7\x97\x74\x81\x41\x8D\xE9\x8B\xCA)"
        "\",02046312345\r\n"
        "\"090,1234,5678\",\x83\x47\x83\x89\x81\x5B,\r\n");
    // Without the option the columns stay two.
    EXPECT_EQ(runCommand({"--format", "csv"}, "090-1234-5678\n").out, "line,answer\n090-1234-5678,エラー\n");
}

}  // namespace
}  // namespace numvora::cli
