/*
 * Checks that the program's name is dropped and that the other arguments, an empty one included,
 * arrive in order as UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/windows_text.h"

namespace numvora::cli {
namespace {

TEST(WindowsText, ArgumentsInUtf8) {
    const wchar_t* argv[] = {L"numvora-check.exe", L"--encoding", L"\u756A\u53F7\u00E9\U0001F600.txt", L""};
    EXPECT_EQ(utf8Arguments(4, argv), (std::vector<std::string>{"--encoding", "番号é😀.txt", ""}));
}

}  // namespace
}  // namespace numvora::cli
