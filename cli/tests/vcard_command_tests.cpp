#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command_runner.h"
#include "textio/text_codec.h"

namespace numvora::cli {
namespace {

using testing_support::CommandInput;
using testing_support::CommandResult;
using testing_support::runCommand;

// A Japanese phone's export: 2.1, a Shift_JIS name in quoted-printable with
// a soft line break, bare types; then a 3.0 card with an escaped comma.
const std::string kBook =
    "BEGIN:VCARD\r\nVERSION:2.1\r\n"
    "N;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:=8E=52=93=63;=91=BE=\r\n=98=59;;;\r\n"
    "TEL;CELL;VOICE:090-1234-5678\r\nTEL;HOME:03-1234-5678\r\nEND:VCARD\r\n"
    "begin:vcard\r\nVERSION:3.0\r\nFN:Smith\\, John\r\nTEL;TYPE=HOME,VOICE:080 1111 2222\r\nEND:VCARD\r\n";

const std::string kRecords =
    "name,type,tel,answer,number\n"
    "山田 太郎,\"CELL,VOICE\",090-1234-5678,ツーカーセルラー 東海,09012345678\n"
    "山田 太郎,HOME,03-1234-5678,エラー,\n"
    "\"Smith, John\",\"HOME,VOICE\",080 1111 2222,NTT docomo 中央,08011112222\n";

const std::string kMessage = "numvora-check: -:6: 11桁で入力してください。\n";

std::string cp932(std::u16string_view text) {
    std::string bytes;
    EXPECT_FALSE(textio::makeCp932Codec()->encode(text, bytes));
    return bytes;
}

// Whatever the mode, and whatever pieces the book arrives in.
TEST(VcardCommand, EveryTelephoneOfEveryCardIsARecord) {
    // With --format csv too: the book's header alone, never the line
    // mode's above it.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--lenient"}, {"--column", "TEL"}, {"--format", "csv"}}) {
        for (const std::size_t piece : {1, 7, 4096}) {
            const CommandResult r = runCommand(mode, CommandInput{kBook, {piece}, 2});
            EXPECT_EQ(r.out, kRecords) << piece;
            EXPECT_EQ(r.err, kMessage);
            EXPECT_EQ(r.status, 1);
        }
    }
}

TEST(VcardCommand, TheOutputEncodingAndTheSummaryAreTheCommandsOwn) {
    const CommandResult inCp932 = runCommand({"--encoding", "cp932"}, kBook);
    EXPECT_EQ(inCp932.out,
              cp932(u"name,type,tel,answer,number\r\n"
                    u"山田 太郎,\"CELL,VOICE\",090-1234-5678,ツーカーセルラー 東海,09012345678\r\n"
                    u"山田 太郎,HOME,03-1234-5678,エラー,\r\n"
                    u"\"Smith, John\",\"HOME,VOICE\",080 1111 2222,NTT docomo 中央,08011112222\r\n"));
    const CommandResult inUtf16 = runCommand({"--encoding", "utf-16"}, "BEGIN:VCARD\nTEL:1\nEND:VCARD\n");
    EXPECT_EQ(inUtf16.out,
              std::string("\xFF\xFE"
                          "n\0a\0m\0e\0,\0t\0y\0p\0e\0,\0t\0e\0l\0,\0a\0n\0s\0w\0e\0r\0,\0n\0u\0m\0b\0e\0r\0"
                          "\r\0\n\0,\0,\0"
                          "1\0,\0\xA8\x30\xE9\x30\xFC\x30,\0\r\0\n\0",
                          2 + 2 * 39));
    const CommandResult summary = runCommand({"--summary"}, kBook);
    EXPECT_EQ(summary.out,
              "NTT docomo 中央        1\n"
              "ツーカーセルラー 東海  1\n"
              "エラー                 1\n"
              "合計                   3\n");
    EXPECT_EQ(summary.status, 1);
}

// Only an input that starts with BEGIN:VCARD is an address book: a list of
// numbers that holds one further down is still read line by line.
TEST(VcardCommand, OtherInputsAreReadAsBefore) {
    const CommandResult r = runCommand({}, "09012345678\nBEGIN:VCARD\n");
    EXPECT_EQ(r.out, "09012345678 → ツーカーセルラー 東海\nBEGIN:VCARD → エラー\n");
}

}  // namespace
}  // namespace numvora::cli
