#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/windows_text.h"

namespace numvora::cli {
namespace {

TEST(WindowsText, MessagesInTheCodePage) {
    const struct {
        std::string utf8;
        UINT codePage;
        std::string bytes;
    } cases[] = {
        // numvora-check: 番号.txt:2: 11桁で入力してください。
        {"a 番号.txt:2: 11桁で入力してください。\n", 932,
         "a \x94\xD4\x8D\x86.txt:2: "
         "11\x8C\x85\x82\xC5\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
         "\x82\xA2\x81\x42\r\n"},
        // ～ and ① are code page 932's own; é, 한 and 😀 are not, and no
        // look-alike stands in for them.
        {"～①é한😀\n\n", 932, "\x81\x60\x87\x40???\r\n\r\n"},
        {"番é\n", 1252, "?\xE9\r\n"},
        {"番é😀\n", CP_UTF8, "番é😀\r\n"},
        {"", 932, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textInCodePage(c.utf8, c.codePage), c.bytes) << c.utf8 << " in " << c.codePage;
    }
    // Far more than one piece of the conversion, a pair of surrogates on
    // every boundary.
    std::string many, expected;
    for (int i = 0; i < 20000; ++i) {
        many += "😀番";
        expected += "?\x94\xD4";  // one ? for each character
    }
    EXPECT_TRUE(textInCodePage(many, 932) == expected);
}

TEST(WindowsText, ArgumentsInUtf8) {
    const wchar_t* argv[] = {L"numvora-check.exe", L"--encoding", L"\u756A\u53F7\u00E9\U0001F600.txt", L""};
    EXPECT_EQ(utf8Arguments(4, argv), (std::vector<std::string>{"--encoding", "番号é😀.txt", ""}));
}

}  // namespace
}  // namespace numvora::cli
