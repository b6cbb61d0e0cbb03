/*
 * Follows result lines from UTF-16 text to bytes on disk: numbers and captions are joined into
 * lines, encoded in code page 932 with CR LF after each, and written atomically. Saving does the
 * encoding and the writing in one call, so a failure in either comes back as an outcome with a
 * reason. The tests compare raw bytes and folder entries, which shows both the encoding and what a
 * failure leaves behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temporary_folder.h"
#include "textio/result_file.h"

namespace numvora::textio {
namespace {

namespace fs = std::filesystem;
using testing_support::fileBytes;

class ResultFile : public testing_support::FolderTest {
protected:
    // Every entry of the folder: a failed or finished write leaves no
    // temporary file behind.
    std::vector<fs::path> entries() const {
        // Bare file names keep the comparisons independent of where the test's folder lies.
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so each gets its own codec.
    std::unique_ptr<Cp932Codec> codec_ = makeCp932Codec();
};

// Three results become four lines of output, because the last caption has a CR LF of its own
// inside. An empty number still leaves the blank before the arrow.
TEST_F(ResultFile, EncodesEveryLineWithCrLfInCodePage932) {
    const std::vector<std::u16string> lines = {
        classify::resultLine(u"09012345678", classify::captionText(classify::Code::TTKI)),
        classify::resultLine(u"", classify::kErrorMark),
        classify::resultLine(u"02046312345", classify::captionText(classify::Code::BTKY)),
    };
    std::string bytes;
    ASSERT_TRUE(encodeResultLines(lines, *codec_, bytes).ok);
    EXPECT_EQ(bytes,
              "09012345678 \x81\xA8 \x83\x63\x81\x5B\x83\x4A\x81\x5B\x83\x5A\x83\x8B\x83\x89\x81\x5B "
              "\x93\x8C\x8A\x43\r\n"
              " \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n"
              "02046312345 \x81\xA8 \x93\x8C\x8B\x9E\x83\x45\x83\x46\x83\x75\x83\x8A\x83\x93\x83\x4E\r\n"
              "(\x93\x8C\x8B\x9E\x81\x41\x90\x5F\x93\xDE\x90\xEC\x81\x41\x90\xE7\x97\x74\x81\x41\x8D\xE9\x8B"
              "\xCA)\r\n");
}

TEST_F(ResultFile, SavesAndReplacesAtomically) {
    const auto target = folder_ / "carriL.txt";
    // The old file has 48 bytes and the new one 24, so writing over it without cutting it short
    // would leave a tail that the byte comparison catches.
    std::ofstream(target, std::ios::binary) << "old contents that are longer than the new ones\r\n";
    const std::vector<std::u16string> lines = {u"a → KDDI", u"b → エラー"};
    const WriteOutcome outcome = saveResultLines(target, lines, *codec_);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    EXPECT_EQ(fileBytes(target), "a \x81\xA8 KDDI\r\nb \x81\xA8 \x83\x47\x83\x89\x81\x5B\r\n");
    EXPECT_EQ(entries(), std::vector<fs::path>{"carriL.txt"});
}

TEST_F(ResultFile, AnUnencodableCharacterFailsAndKeepsTheOldFile) {
    const auto target = folder_ / "carriL.txt";
    std::ofstream(target, std::ios::binary) << "old\r\n";
    // The yen sign U+00A5 cannot be encoded by this codec. It stands in the second element, so the
    // reason must count lines from 1, and the first line, which does encode, must not reach the
    // file either.
    const std::vector<std::u16string> lines = {u"a → KDDI", u"\u00A5 → エラー"};
    const WriteOutcome outcome = saveResultLines(target, lines, *codec_);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.reason.find("line 2"), std::string::npos) << outcome.reason;
    EXPECT_NE(outcome.reason.find("U+00A5"), std::string::npos) << outcome.reason;
    EXPECT_EQ(fileBytes(target), "old\r\n");
}

TEST_F(ResultFile, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    // The inner folder gives the target some content, whose survival is checked after the loop.
    fs::create_directories(folder_ / "a folder" / "inside");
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
    // Sorting fixes the order for the comparison: "a file" comes before "a folder" because i
    // precedes o.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{"a file", "a folder"}));
}

}  // namespace
}  // namespace numvora::textio
