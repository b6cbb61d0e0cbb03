#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/answer_summary.h"
#include "tests/support/command_runner.h"
#include "tests/support/command_runs.h"
#include "tests/support/temporary_folder.h"
#include "textio/text_codec.h"

namespace numvora::cli {
namespace {

using testing_support::CommandResult;
using testing_support::expectRuns;
using testing_support::runCommand;

std::string cp932(std::u16string_view text) {
    std::string bytes;
    EXPECT_FALSE(textio::makeCp932Codec()->encode(text, bytes));
    return bytes;
}

std::string utf16le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
}

// Shaped like a contacts export in code page 932: CR LF, a header, quoted
// addresses with line breaks inside, a doubled quote, an empty field.
const std::u16string kContacts =
    u"姓,名,携帯電話,住所\r\n"
    u"山田,太郎,09012345678,\"東京都千代田区\r\n丸の内1-1\"\r\n"
    u"鈴木,花子,,\"大阪府\"\"北区\"\"\"\r\n"
    u"佐藤,一郎,02046312345,札幌市\r\n";

TEST(CsvCommand, WritesEveryRecordUnchangedWithTheAnswerOfItsColumn) {
    expectRuns({{{"--column", "携帯電話", "--encoding", "utf-8"},
                 cp932(kContacts),
                 1,
                 "姓,名,携帯電話,住所,answer\n"
                 "山田,太郎,09012345678,\"東京都千代田区\r\n丸の内1-1\",ツーカーセルラー 東海\n"
                 "鈴木,花子,,\"大阪府\"\"北区\"\"\",エラー\n"
                 "佐藤,一郎,02046312345,札幌市,\"東京ウェブリンク\n(東京、神奈川、千葉、埼玉)\"\n",
                 "numvora-check: -:4: 数字を入力してください。\n"}});
    // In code page 932 with CR LF each record is its input line with the
    // answer after it; the column can be named by its number too.
    const CommandResult same =
        runCommand({"--column=3", "--encoding", "cp932", "--format", "csv"}, cp932(kContacts));
    // Which is the input's own form, the output's without --encoding.
    EXPECT_EQ(runCommand({"--column", "携帯電話"}, cp932(kContacts)).out, same.out);
    EXPECT_EQ(same.out,
              cp932(u"姓,名,携帯電話,住所,answer\r\n"
                    u"山田,太郎,09012345678,\"東京都千代田区\r\n丸の内1-1\",ツーカーセルラー 東海\r\n"
                    u"鈴木,花子,,\"大阪府\"\"北区\"\"\",エラー\r\n"
                    u"佐藤,一郎,02046312345,札幌市,\"東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)\"\r\n"));
}

TEST(CsvCommand, ReadsUnicodeTextAsTabSeparatedAndOtherDelimitersWhenTold) {
    // In UTF-8, still with tabs: the delimiter is the input's in every
    // encoding, and a comma needs no quotes between tabs.
    const CommandResult r = runCommand({"--column", "電話", "--encoding", "utf-8"},
                                       utf16le(u"名前\t電話\r\n\"A, B\"\t+81 90-1234-5678\r\n"));
    EXPECT_EQ(r.out, "名前\t電話\tanswer\nA, B\t+81 90-1234-5678\tエラー\n");
    // The lenient reading, with the digits it checked.
    const CommandResult lenient = runCommand({"--column", "電話", "--lenient", "--encoding", "utf-8"},
                                             utf16le(u"名前\t電話\r\n\"A, B\"\t+81 90-1234-5678\r\n"));
    EXPECT_EQ(lenient.out,
              "名前\t電話\tanswer\tnumber\nA, B\t+81 90-1234-5678\tツーカーセルラー 東海\t09012345678\n");
    EXPECT_EQ(lenient.status, 0);
    const CommandResult semicolons =
        runCommand({"--column", "3", "--no-header", "--delimiter", ";"}, "a,b;\"x;y\";08019501234\n");
    EXPECT_EQ(semicolons.out, "a,b;\"x;y\";08019501234;NTT docomo北陸\n");
}

// Every record's answer is under "answer": a record cut short is filled up
// with empty fields, one with fields past the header's has its answer after
// them and is named once; an empty line stays empty and is not counted.
TEST(CsvCommand, RecordsKeepTheirColumns) {
    const std::string input =
        "name,tel,note\r\n"
        "a,09012345678\r\n"
        "b,08019501234,x,extra\r\n"
        "\r\n"
        "c\r\n"
        "d,07050171234,y,1,2\r\n"
        "\r\n"
        "\r\n";
    // In UTF-8 with LF, whatever the input's line ends.
    const CommandResult r = runCommand({"--column", "tel", "--encoding", "utf-8"}, input);
    EXPECT_EQ(r.out,
              "name,tel,note,answer\n"
              "a,09012345678,,ツーカーセルラー 東海\n"
              "b,08019501234,x,extra,NTT docomo北陸\n"
              "\n"
              "c,,,エラー\n"
              "d,07050171234,y,1,2,DDIポケット（東北）\n"
              "\n"
              "\n");
    EXPECT_EQ(
        r.err,
        "numvora-check: -:5: no field tel\n"
        "numvora-check: -:3: record longer than the header: its answer follows the extra fields (2 records "
        "in all)\n");
    EXPECT_EQ(r.status, 1);
    const CommandResult cp932Out = runCommand({"--column", "tel", "--encoding", "cp932", "--lenient"}, input);
    EXPECT_EQ(cp932Out.out, cp932(u"name,tel,note,answer,number\r\n"
                                  u"a,09012345678,,ツーカーセルラー 東海,09012345678\r\n"
                                  u"b,08019501234,x,extra,NTT docomo北陸,08019501234\r\n"
                                  u"\r\n"
                                  u"c,,,エラー,\r\n"
                                  u"d,07050171234,y,1,2,DDIポケット（東北）,07050171234\r\n"
                                  u"\r\n"
                                  u"\r\n"));
    const CommandResult summary = runCommand({"--column", "tel", "--summary"}, input);
    EXPECT_EQ(summary.out,
              "NTT docomo北陸         1\nツーカーセルラー 東海  1\nDDIポケット（東北）    1\n"
              "エラー                 1\n合計                   4\n");
    EXPECT_EQ(summary.err, "numvora-check: -:5: no field tel\n");
    // Without a header there is no width to keep: records stay as they are.
    const CommandResult bare = runCommand({"--column", "2", "--no-header"}, "a\n\nb,09012345678,x\n");
    EXPECT_EQ(bare.out, "a,エラー\n\nb,09012345678,x,ツーカーセルラー 東海\n");
    EXPECT_EQ(bare.err, "numvora-check: -:1: no field 2\n");
}

// Header names as people type them: blanks around a name, a name given
// twice, the wrong delimiter, empty lines before the header.
TEST(CsvCommand, HeaderNamesAsPeopleTypeThem) {
    expectRuns({
        {{"--column", "tel"},
         "name , tel \na,09012345678\n",
         0,
         "name , tel ,answer\na,09012345678,ツーカーセルラー 東海\n",
         ""},
        {{"--column", " 電話\u3000"},
         "電話\n08019501234\n",
         0,
         "電話,answer\n08019501234,NTT docomo北陸\n",
         ""},
        {{"--column", "tel"},
         "tel,name,tel,tel \n09012345678,a,b,c\n",
         0,
         "tel,name,tel,tel ,answer\n09012345678,a,b,c,ツーカーセルラー 東海\n",
         "numvora-check: -:1: the header names 'tel' again in columns 3, 4; column 1 is checked\n"},
        {{"--column", "tel"},
         "x,tel,tel\n1,09012345678,2\n",
         0,
         "x,tel,tel,answer\n1,09012345678,2,ツーカーセルラー 東海\n",
         "numvora-check: -:1: the header names 'tel' again in column 3; column 2 is checked\n"},
        {{"--column", "tel"},
         "name;tel\na;09012345678\n",
         2,
         "",
         "numvora-check: -: no column 'tel' in the header; its names are: name;tel (the header is one field: "
         "try "
         "--delimiter ';')\n"},
        {{"--column", "tel"},
         "name\ttel\na\t09012345678\n",
         2,
         "",
         "numvora-check: -: no column 'tel' in the header; its names are: name\ttel (the header is one "
         "field: try "
         "--delimiter tab)\n"},
        {{"--column", "tel", "--delimiter", ";"},
         "name,tel\na,09012345678\n",
         2,
         "",
         "numvora-check: -: no column 'tel' in the header; its names are: name,tel (the header is one field: "
         "try "
         "--delimiter ',')\n"},
        {{"--column", "tel"},
         "\r\n\ntel\n09012345678\n",
         0,
         "tel,answer\n09012345678,ツーカーセルラー 東海\n",
         ""},
    });
}

// Under --lenient, a number as a spreadsheet keeps its leading 0, and a
// field of several numbers, each answered, joined by the field's own
// separator; a summary counts each number.  The line mode reads the first
// form too, but a line stays one number.
TEST(CsvCommand, LenientReadsNumbersAsExportsWriteThem) {
    const std::string input =
        "name,tel\r\n"
        "a,=\"09012345678\"\r\n"
        "b,'07050171234\r\n"
        "c,080-1950-1234 ::: 03-1234-5678\r\n"
        "d,\"090-1234-5678\n080-1950-1234\"\r\n"
        "e,090-1234-5678/080-1950-1234\r\n"
        "f,090-1234-5678／02046312345\r\n"
        "g,090/1234/5678\r\n";
    expectRuns(
        {{{"--column", "tel", "--lenient", "--encoding", "utf-8"},
          input,
          1,
          "name,tel,answer,number\n"
          "a,\"=\"\"09012345678\"\"\",ツーカーセルラー 東海,09012345678\n"
          "b,'07050171234,DDIポケット（東北）,07050171234\n"
          "c,080-1950-1234 ::: 03-1234-5678,NTT docomo北陸 ::: エラー,08019501234 ::: \n"
          "d,\"090-1234-5678\n080-1950-1234\",\"ツーカーセルラー 東海\nNTT "
          "docomo北陸\",\"09012345678\n08019501234\"\n"
          "e,090-1234-5678/080-1950-1234,ツーカーセルラー 東海/NTT docomo北陸,09012345678/08019501234\n"
          "f,090-1234-5678／02046312345,\"ツーカーセルラー "
          "東海／東京ウェブリンク\n(東京、神奈川、千葉、埼玉)\","
          "09012345678／02046312345\n"
          "g,090/1234/5678,ツーカーセルラー 東海,09012345678\n",
          "numvora-check: -:4: 11桁で入力してください。\n"}});
    const CommandResult summary = runCommand({"--column", "tel", "--lenient", "--summary"}, input);
    EXPECT_EQ(summary.out,
              "ツーカーセルラー 東海                         5\n"
              "NTT docomo北陸                                3\n"
              "DDIポケット（東北）                           1\n"
              "東京ウェブリンク (東京、神奈川、千葉、埼玉)   1\n"
              "エラー                                        1\n"
              "合計                                         11\n");
    // Without --lenient each field is checked as written.
    const CommandResult strict = runCommand({"--column", "tel"}, "tel\n080-1950-1234 ::: 03-1234-5678\n");
    EXPECT_EQ(strict.out, "tel,answer\n080-1950-1234 ::: 03-1234-5678,エラー\n");
    const CommandResult lines =
        runCommand({"--lenient"}, "=\"09012345678\"\n090-1234-5678 ::: 080-1950-1234\n");
    EXPECT_EQ(lines.out,
              "=\"09012345678\" → ツーカーセルラー 東海\n090-1234-5678 ::: 080-1950-1234 → エラー\n");
}

const std::string kTry = "Try 'numvora-check --help' for more information.\n";

TEST(CsvCommand, ErrorsOfRecordsAndArguments) {
    expectRuns({
        // Too few fields: the record filled up to the header's width, answered
        // エラー; an empty line stays empty, unanswered; the rest go on.
        {{"--column", "tel"},
         "name,tel\r\nonly\r\n\r\nb,09012345678\r\n",
         1,
         "name,tel,answer\r\nonly,,エラー\r\n\r\nb,09012345678,ツーカーセルラー 東海\r\n",
         "numvora-check: -:2: no field tel\n"},
        // A name that is not in the header stops at once (the header read as
        // the UTF-8 it is, without a mark).
        {{"--column", "電話"},
         "名前,携帯,住所\n09012345678\n",
         2,
         "",
         "numvora-check: -: no column '電話' in the header; its names are: 名前, 携帯, 住所\n"},
        // An unterminated quote: told with the line where it opened.
        {{"--column", "1", "--no-header"},
         "09012345678\n\"09012345678\nrest",
         1,
         "09012345678,ツーカーセルラー 東海\n\"09012345678\nrest\",エラー\n",
         "numvora-check: -:2: quoted field not closed at the end of the input\n"},
        {{"--column", "a", "--format", "list"},
         "",
         2,
         "",
         "numvora-check: --format list cannot show CSV records: --column writes CSV\n" + kTry},
        {{"--column", "a", "--no-header"},
         "",
         2,
         "",
         "numvora-check: without a header, --column needs a number\n" + kTry},
        {{"--delimiter", ";"}, "", 2, "", "numvora-check: --delimiter needs --column\n" + kTry},
        {{"--column", "1", "--delimiter", "|"},
         "",
         2,
         "",
         "numvora-check: unknown delimiter '|' (, or tab or ;)\n" + kTry},
        {{"--column", "0"}, "", 2, "", "numvora-check: column numbers start at 1\n" + kTry},
    });
}

// Without --encoding the output takes the input's form: its encoding, its
// mark or none, its delimiter and its records' line end; a line break inside
// a quoted field stays as it was.  Where the only record has no line end,
// the line end is the one spreadsheets write in that encoding.
TEST(CsvCommand, TheOutputTakesTheInputsForm) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{},
         cp932(u"名前,電話\r\n山田,09012345678\r\n"),
         cp932(u"名前,電話,answer\r\n山田,09012345678,ツーカーセルラー 東海\r\n")},
        {{}, "名前,電話\n山田,09012345678\n", "名前,電話,answer\n山田,09012345678,ツーカーセルラー 東海\n"},
        {{},
         "名前,電話\r\n\"山田\n太郎\",09012345678\r\n",
         "名前,電話,answer\r\n\"山田\n太郎\",09012345678,ツーカーセルラー 東海\r\n"},
        {{},
         mark + "名前,電話\r\n山田,09012345678\r\n",
         mark + "名前,電話,answer\r\n山田,09012345678,ツーカーセルラー 東海\r\n"},
        {{},
         mark + "名前,電話\n山田,09012345678\n",
         mark + "名前,電話,answer\n山田,09012345678,ツーカーセルラー 東海\n"},
        {{},
         utf16le(u"名前\t電話\r\n山田\t09012345678\r\n"),
         utf16le(u"名前\t電話\tanswer\r\n山田\t09012345678\tツーカーセルラー 東海\r\n")},
        {{"--delimiter", ";"},
         cp932(u"名前;電話\r\n山田;09012345678\r\n"),
         cp932(u"名前;電話;answer\r\n山田;09012345678;ツーカーセルラー 東海\r\n")},
        {{"--delimiter", "tab"},
         "名前\t電話\n\"a\tb\"\t09012345678\n",
         "名前\t電話\tanswer\n\"a\tb\"\t09012345678\tツーカーセルラー 東海\n"},
        // ASCII as far as the first non-ASCII record, which decides.
        {{},
         cp932(u"name,tel\r\n" + std::u16string(200, u'x') + u",09012345678\r\n山田,09012345678\r\n"),
         cp932(u"name,tel,answer\r\n" + std::u16string(200, u'x') +
               u",09012345678,ツーカーセルラー 東海\r\n山田,09012345678,ツーカーセルラー 東海\r\n")},
        // One record, no line end.
        {{"--no-header"}, cp932(u"山田,09012345678"), cp932(u"山田,09012345678,ツーカーセルラー 東海\r\n")},
        {{"--no-header"}, "山田,09012345678", "山田,09012345678,ツーカーセルラー 東海\n"},
        {{"--no-header"}, mark + "山田,09012345678", mark + "山田,09012345678,ツーカーセルラー 東海\r\n"},
        {{"--no-header"},
         utf16le(u"山田\t09012345678"),
         utf16le(u"山田\t09012345678\tツーカーセルラー 東海\r\n")},
        // --encoding says the encoding, its mark and its line end; the
        // delimiter stays the input's.
        {{"--encoding", "utf-8", "--delimiter", ";"},
         cp932(u"名前;電話\r\n山田;09012345678\r\n"),
         "名前;電話;answer\n山田;09012345678;ツーカーセルラー 東海\n"},
        {{"--encoding", "utf-16", "--delimiter", "tab"},
         "名前\t電話\n山田\t09012345678\n",
         utf16le(u"名前\t電話\tanswer\r\n山田\t09012345678\tツーカーセルラー 東海\r\n")},
        {{"--encoding", "cp932"},
         mark + "名前,電話\n山田,09012345678\n",
         cp932(u"名前,電話,answer\r\n山田,09012345678,ツーカーセルラー 東海\r\n")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--column", "2"});
        for (const unsigned threads : {0U, 3U}) {
            const CommandResult r = runCommand(args, testing_support::CommandInput{c.input, {}, threads});
            EXPECT_EQ(r.out, c.out) << testing::PrintToString(args) << " " << threads;
            EXPECT_EQ(r.status, 0) << r.err;
        }
        // Read one byte at a time: the same form.
        const CommandResult bytewise = runCommand(
            args, testing_support::CommandInput{c.input, std::vector<std::size_t>(c.input.size(), 1), 0});
        EXPECT_EQ(bytewise.out, c.out) << testing::PrintToString(args);
    }
}

// A code page 932 record whose bytes are copied (the output in the input's
// own encoding) is written as the same record read as text is (here from
// UTF-16, which is always read as text): a field is quoted where it holds
// the delimiter, a quote or a line end, whichever way it came.  The
// delimiters the command takes are all below 40, which no trail byte is: a
// trail byte of the same value as \\ or | (表 95 5C, ポ 83 7C) is text.
TEST(CsvCommand, FieldsCopiedAsBytesAreQuotedAsFieldsReadAsText) {
    const struct {
        std::u16string record;
        std::u16string written;
        std::string delimiter = ",";
    } cases[] = {
        {u"山田,\"東京,1\",09012345678", u"山田,\"東京,1\",09012345678"},
        {u"山田,\"東京\",09012345678", u"山田,東京,09012345678"},
        {u"山\"田,東京,09012345678", u"\"山\"\"田\",東京,09012345678"},
        {u"\"山\"\"田\",x,09012345678", u"\"山\"\"田\",x,09012345678"},
        {u"\"山田\"様,x,09012345678", u"山田様,x,09012345678"},
        {u"\"東京\r\n丸の内\",x,09012345678", u"\"東京\r\n丸の内\",x,09012345678"},
        {u"\"東京\n\"\"丸の内\",\"\",09012345678", u"\"東京\n\"\"丸の内\",,09012345678"},
        {u"表,ポ,09012345678", u"表,ポ,09012345678"},
        {u"表;\"ポ;1\";09012345678", u"表;\"ポ;1\";09012345678", ";"},
        {u"ポ\t\"表\t\"\t09012345678", u"ポ\t\"表\t\"\t09012345678", "tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(cp932(c.record)));
        const std::u16string d = c.delimiter == "tab" ? u"\t" : std::u16string(1, c.delimiter[0]);
        std::u16string header = u"a";
        header.append(d).append(u"b").append(d).append(u"tel");
        std::u16string output = header;
        output.append(d)
            .append(u"answer\r\n")
            .append(c.written)
            .append(d)
            .append(u"ツーカーセルラー 東海\r\n");
        const std::u16string input = header.append(u"\r\n").append(c.record).append(u"\r\n");
        const std::string expected = cp932(output);
        const std::vector<std::string> args = {"--column", "tel", "--delimiter", c.delimiter};
        const CommandResult copied = runCommand(args, cp932(input));
        EXPECT_EQ(copied.out, expected);
        std::vector<std::string> asText = args;
        asText.insert(asText.end(), {"--encoding", "cp932"});
        const CommandResult read = runCommand(asText, utf16le(input));
        EXPECT_EQ(read.out, expected);
        EXPECT_EQ(copied.status, 0);
        EXPECT_EQ(read.status, 0);
    }
    // Written in code page 932, a character typed in another system's form
    // takes code page 932's own (〜 81 60), as in the line mode.
    const CommandResult bestFit =
        runCommand({"--column", "tel", "--encoding", "cp932"}, "a,tel\n\u301C,09012345678\n");
    EXPECT_EQ(bestFit.out,
              cp932(u"a,tel,answer\r\n") + "\x81\x60" + cp932(u",09012345678,ツーカーセルラー 東海\r\n"));
}

// The checked field of a record whose bytes are copied is checked as its
// bytes where they are ASCII and read as text where not: either way its
// answer, digits and messages are those of the same record read as text,
// plain and lenient, after fields with quotes doubled and in a record cut
// short.
TEST(CsvCommand, AFieldCheckedInACopiedRecordIsAnsweredAsOneReadAsText) {
    const std::u16string fields[] = {
        u"09012345678",
        u"０９０１２３４５６７８",
        u"090-1234-5678",
        u"",
        u"0901234567",
        u"abc",
        u"\"09012345678\"",
        u"'07050171234",
        u"+81 90-1234-5678",
        u" 09012345678 ",
        u"080-1950-1234 ::: 03-1234-5678",
    };
    for (const std::u16string& field : fields) {
        SCOPED_TRACE(testing::PrintToString(cp932(field)));
        std::u16string input = u"a,tel,b,c\r\n\"山\"\"田\",x,\"東京,1\",z\r\n山田,";
        input.append(field).append(u",\"東京\r\n\"\"丸の内\"\"\",z\r\n鈴木,").append(field).append(u"\r\n");
        for (const bool lenient : {false, true}) {
            std::vector<std::string> args = {"--column", "tel", "--delimiter", ","};
            if (lenient) args.emplace_back("--lenient");
            const CommandResult copied = runCommand(args, cp932(input));
            args.insert(args.end(), {"--encoding", "cp932"});
            const CommandResult read = runCommand(args, utf16le(input));
            EXPECT_EQ(copied.out, read.out) << lenient;
            EXPECT_EQ(copied.err, read.err) << lenient;
            EXPECT_EQ(copied.status, read.status) << lenient;
        }
    }
    // What the text reading gives, so that the two cannot be wrong alike.
    const CommandResult r = runCommand({"--column", "tel", "--lenient"},
                                       cp932(u"a,tel,b\r\n\"山\"\"田\",090-1234-5678\r\n山田,x\r\n"));
    EXPECT_EQ(r.out, cp932(u"a,tel,b,answer,number\r\n\"山\"\"田\",090-1234-5678,,ツーカーセルラー 東海,"
                           u"09012345678\r\n山田,x,,エラー,\r\n"));
    EXPECT_EQ(r.err, "numvora-check: -:3: 数字を入力してください。\n");
}

// A character that code page 932 cannot hold is written as "?" and named,
// in the header and in a record, and the run ends with exit status 2, over
// the 1 of a record answered エラー.
TEST(CsvCommand, AnUnwritableCharacterIsNamedWithExitStatusTwo) {
    const CommandResult r = runCommand({"--column", "tel", "--encoding", "cp932"},
                                       "n\u00E9,tel\nJos\u00E9,09012345678\n\U0001F600,123\n");
    EXPECT_EQ(r.out, cp932(u"n?,tel,answer\r\nJos?,09012345678,ツーカーセルラー 東海\r\n?,123,エラー\r\n"));
    EXPECT_EQ(r.err,
              "numvora-check: -:1: U+00E9 cannot be written in code page 932; written as ?\n"
              "numvora-check: -:2: U+00E9 cannot be written in code page 932; written as ?\n"
              "numvora-check: -:3: 11桁で入力してください。\n"
              "numvora-check: -:3: U+1F600 cannot be written in code page 932; written as ?\n");
    EXPECT_EQ(r.status, 2);
}

// A record over the line limit goes through unheld, answered エラー, and
// the next is checked as usual.
TEST(CsvCommand, ARecordOverTheLimitStreamsThroughAnsweredError) {
    const std::string field(100000, '7');
    const CommandResult r = runCommand({"--column", "2"}, "a,b\n1,\"" + field + "\r\nx\",z\n2,09012345678\n");
    EXPECT_EQ(r.out, "a,b,answer\n1,\"" + field + "\r\nx\",z,エラー\n2,09012345678,ツーカーセルラー 東海\n");
    EXPECT_EQ(
        r.err,
        "numvora-check: -:2: record too long to check (over 32767 characters)\n"
        "numvora-check: -:2: record longer than the header: its answer follows the extra fields (1 record "
        "in all)\n");
    EXPECT_EQ(r.status, 1);
    // A quote left open holds the rest of the input: it streams through too.
    const CommandResult open = runCommand({"--column", "1", "--no-header"}, "1\n\"" + field + "\r\n");
    EXPECT_EQ(open.out, "1,エラー\n\"" + field + "\r\n\",エラー\n");
    EXPECT_EQ(open.err,
              "numvora-check: -:1: 11桁で入力してください。\n"
              "numvora-check: -:2: record too long to check (over 32767 characters)\n"
              "numvora-check: -:2: quoted field not closed at the end of the input\n");
}

using CsvCommandFiles = testing_support::FolderTest;

// Several inputs are written in the first one's form, whatever theirs.
TEST_F(CsvCommandFiles, ManyInputsTakeTheFirstOnesForm) {
    const std::string first = write("a.csv", cp932(u"名前;電話\r\n山田;09012345678\r\n"));
    const std::string second = write("b.csv", "\xEF\xBB\xBF名前;電話\n\"鈴木;花子\";08019501234\n");
    const std::string empty = write("c.csv", "");
    const CommandResult r = runCommand({"--column", "電話", "--delimiter", ";", empty, first, second});
    EXPECT_EQ(r.out, cp932(u"名前;電話;answer\r\n山田;09012345678;ツーカーセルラー 東海\r\n"
                           u"\"鈴木;花子\";08019501234;NTT docomo北陸\r\n"));
    EXPECT_EQ(r.status, 0);
}

// The output has one header, the first input's; a later input with another
// header (here the same names in another order) is refused, and the others
// go on.  Under a summary, which has no header, each input's header names
// the column afresh.
TEST_F(CsvCommandFiles, ManyInputsGiveOneHeader) {
    const std::string first = write("a.csv", "tel,name\n09012345678,a\n");
    const std::string same = write("b.csv", "\xEF\xBB\xBFtel, name \r\n08019501234,b\r\n");
    const std::string other = write("c.csv", "name,tel\nc,07050171234\n");
    const CommandResult r = runCommand({"--column", "tel", first, other, same});
    EXPECT_EQ(r.out,
              "tel,name,answer\n09012345678,a,ツーカーセルラー 東海\n"
              "08019501234,b,NTT docomo北陸\n");
    EXPECT_EQ(r.err, "numvora-check: " + other + ": its header (name, tel) is not that of " + first +
                         " (tel, name), which the output has; not checked\n");
    EXPECT_EQ(r.status, 2);
    const CommandResult summary = runCommand({"--column", "tel", "--summary", first, other, same});
    EXPECT_EQ(summary.out,
              "NTT docomo北陸         1\nツーカーセルラー 東海  1\nDDIポケット（東北）    1\n"
              "エラー                 0\n合計                   3\n");
    EXPECT_EQ(summary.status, 0);
}

TEST(Summary, CountsEachAnswerMostFrequentFirstThenErrorsAndTheTotal) {
    // Two each of NTT docomo 北陸 and ツーカーセルラー 東海 (a tie, in the
    // legend's order), three of the two-line caption, one error.
    const std::string input =
        "09012345678\n02046312345\n08019501234\n02046312345\nx\n08019501234\n09012345678\n02046312345\n";
    expectRuns({{{"--summary"},
                 input,
                 1,
                 "東京ウェブリンク (東京、神奈川、千葉、埼玉)  3\n"
                 "NTT docomo北陸                               2\n"
                 "ツーカーセルラー 東海                        2\n"
                 "エラー                                       1\n"
                 "合計                                         8\n",
                 "numvora-check: -:5: 数字を入力してください。\n"}});
    const CommandResult csv = runCommand({"--summary", "--format", "csv", "--encoding", "cp932"}, input);
    EXPECT_EQ(csv.out, cp932(u"answer,count\r\n\"東京ウェブリンク\r\n(東京、神奈川、千葉、埼玉)\",3\r\n"
                             u"NTT docomo北陸,2\r\nツーカーセルラー 東海,2\r\nエラー,1\r\n合計,8\r\n"));
    // Of a CSV column, long lines too.
    const CommandResult column = runCommand({"--summary", "--column", "2", "--no-header"},
                                            "a,09012345678\nb\n,\"" + std::string(40000, '1') + "\"\n");
    EXPECT_EQ(column.out, "ツーカーセルラー 東海  1\nエラー                 2\n合計                   3\n");
    EXPECT_EQ(runCommand({"--summary"}, "").out, "エラー  0\n合計    0\n");
}

TEST(Summary, DisplayWidthCountsWideCharactersTwice) {
    EXPECT_EQ(displayWidth(u"NTT docomo 関西"), 15u);
    EXPECT_EQ(displayWidth(u"ｶﾌﾞｼｷ･"), 6u);               // half-width katakana
    EXPECT_EQ(displayWidth(u"KDDI（九州セルラー"), 18u);  // full-width bracket
}

}  // namespace
}  // namespace numvora::cli
