/*
 * Exercises the two steps behind a results file: encoding a fixed list of answer tails ahead of
 * time, and handing finished bytes to an atomic write that reports failure in its outcome. The
 * first test stays in memory and reads the tails back by index or slot. The second works in the
 * fixture's folder and checks that failed writes leave its contents as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"
#include "textio/atomic_write.h"
#include "textio/record_bytes.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;

class ResultFile : public testing_support::FolderTest {
protected:
    // Every entry of the folder: a failed or finished write leaves no
    // temporary file behind.
    std::vector<fs::path> entries() const {
        // directory_iterator does not descend into subfolders and gives no fixed order, so a
        // caller that expects several entries has to sort them.
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
        return names;
    }
};

TEST(AnswerBytes, EncodeEachTailOnceAndRefuseWhatTheEncodingCannotHold) {
    const auto codec = makeCp932Codec();
    const std::vector<std::u16string> tails = {u" → KDDI\r\n", u",\"a\"\"b\"\n", u""};
    const AnswerBytes cp932(tails, TextEncoding::Cp932, *codec);
    // A blank, two arrow bytes, a blank, KDDI and CR LF make 10 bytes, the length compared in the
    // slot below; in UTF-8 the arrow takes three bytes, which makes 11.
    EXPECT_EQ(cp932[0], " \x81\xA8 KDDI\r\n");
    EXPECT_EQ(cp932[1], ",\"a\"\"b\"\n");
    EXPECT_EQ(cp932[2], "");
    EXPECT_EQ(std::string_view(cp932.slot(0), 10), cp932[0]) << "a slot starts with the answer's bytes";
    EXPECT_EQ(AnswerBytes(tails, TextEncoding::Utf8, *codec)[0], " \xE2\x86\x92 KDDI\r\n");

    const std::vector<std::u16string> unholdable = {u" → \U0001F600"};
    EXPECT_THROW(AnswerBytes(unholdable, TextEncoding::Cp932, *codec), std::logic_error);
    EXPECT_NO_THROW(AnswerBytes(unholdable, TextEncoding::Utf8, *codec));
    // Each x is one byte in UTF-8, so this tail comes to one byte more than kSlot.
    const std::vector<std::u16string> tooLong = {std::u16string(AnswerBytes::kSlot + 1, u'x')};
    EXPECT_THROW(AnswerBytes(tooLong, TextEncoding::Utf8, *codec), std::logic_error);
}

TEST_F(ResultFile, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    fs::create_directories(folder_ / "a folder" / "inside");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the first write is tried.
    std::ofstream(folder_ / "a file", std::ios::binary) << "kept\r\n";
    const fs::path targets[] = {
        folder_ / "a folder",                // the target is a folder
        folder_ / "missing" / "carriL.txt",  // its folder does not exist
        folder_ / "a file" / "carriL.txt",   // its "folder" is a file
    };
    for (const auto& target : targets) {
        const WriteOutcome outcome = writeFileAtomically(target, "x\r\n");
        EXPECT_FALSE(outcome.ok) << target;
        EXPECT_FALSE(outcome.reason.empty()) << target;
    }
    EXPECT_TRUE(fs::is_directory(folder_ / "a folder" / "inside"));
    EXPECT_EQ(fileBytes(folder_ / "a file"), "kept\r\n");
    auto names = entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{"a file", "a folder"}));
}

}  // namespace
}  // namespace numvora::textio
