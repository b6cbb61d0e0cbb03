#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textio/line_reader.h"

namespace numvora::textio {
namespace {

using namespace std::string_literals;

std::vector<std::u16string> toVector(const Lines& lines) {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) out.emplace_back(lines[i]);
    return out;
}

struct ReadCase {
    std::string bytes;
    std::vector<std::u16string> lines;
};

const std::vector<ReadCase>& readCases() {
    static const std::vector<ReadCase> cases = {
        {"", {}},
        {"09012345678", {u"09012345678"}},
        {"a\r\nb\r\n", {u"a", u"b"}},
        {"a\rb\r", {u"a", u"b"}},
        {"a\nb\n", {u"a", u"b"}},  // Unix line ends are line ends too
        {"a\r\r\nb", {u"a", u"", u"b"}},
        {"a\n\rb", {u"a", u"", u"b"}},
        {"\r\n", {u""}},
        {"\r\n\r\n", {u"", u""}},
        {" 090 \t\r\n\r\n", {u" 090 \t", u""}},  // nothing trimmed, empty lines kept
        {"\x82\x4F\x82\x58\r\n\x81\x60", {u"０９", u"\uFF5E"}},
        {"\x81\r\nx", {u"\uFFFD", u"x"}},
        {"\xEF\xBB\xBF\xEF\xBC\x90\r\n\xE2\x86\x92", {u"０", u"→"}},  // UTF-8 mark
        {"\xEF\xBB\xBF"
         "a\xC3(\n",
         {u"a\uFFFD("}},  // ill-formed UTF-8
        {"\xFF\xFE"
         "0\0\r\0\n\0\x10\xFF"s,
         {u"0", u"０"}},  // UTF-16LE mark
        {"\xFE\xFF\0"
         "0\0\n\xD8\x3D\xDE\x00"s,
         {u"0", u"\U0001F600"}},  // UTF-16BE mark
        {"\xEF\xBB\xBF", {}},
        {"\xFF\xFE"
         "a",
         {u"\uFFFD"}},  // odd byte count
    };
    return cases;
}

TEST(LineReader, SplitsDecodedBytesIntoLines) {
    auto codec = makeCp932Codec();
    for (const auto& c : readCases()) {
        EXPECT_EQ(toVector(decodeLines(c.bytes, *codec)), c.lines) << testing::PrintToString(c.bytes);
    }
}

// Pieces may end anywhere: inside a mark, a double-byte character, a UTF-16
// unit, or between CR and LF.
TEST(LineReader, PiecewiseReadingGivesTheSameLines) {
    auto codec = makeCp932Codec();
    for (const auto& c : readCases()) {
        for (std::size_t pieceSize : {1u, 2u, 3u, 5u}) {
            LineChunkReader reader(*codec);
            std::vector<std::u16string> lines;
            for (std::size_t at = 0; at < c.bytes.size(); at += pieceSize) {
                for (const auto& line :
                     toVector(reader.feed(std::string_view(c.bytes).substr(at, pieceSize)))) {
                    lines.push_back(line);
                }
            }
            for (const auto& line : toVector(reader.finish())) lines.push_back(line);
            EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes) << " in pieces of " << pieceSize;
        }
    }
}

// The bound on an unended line never exceeds the line it becomes, and is
// tight for the widest characters of each encoding.
TEST(LineReader, PendingLineLengthIsALowerBound) {
    auto codec = makeCp932Codec();
    for (const auto& c : readCases()) {
        LineChunkReader reader(*codec);
        std::size_t emitted = 0;
        for (std::size_t at = 0; at < c.bytes.size(); ++at) {
            emitted += reader.feed(std::string_view(c.bytes).substr(at, 1)).size();
            const std::size_t next = emitted < c.lines.size() ? c.lines[emitted].size() : 0;
            EXPECT_LE(reader.pendingLineMinimumLength(), next)
                << testing::PrintToString(c.bytes) << " at " << at;
        }
    }
    const struct {
        const char* name;
        std::string bytes;
    } widest[] = {
        {"code page 932",
         [] {
             std::string b;
             for (int i = 0; i < 10000; ++i) b += "\x82\xA0";
             return b;
         }()},
        {"UTF-8",
         [] {
             std::string b = "\xEF\xBB\xBF";
             for (int i = 0; i < 10000; ++i) b += "\xE3\x81\x82";
             return b;
         }()},
        {"UTF-16",
         [] {
             std::string b = "\xFF\xFE";
             for (int i = 0; i < 10000; ++i) b += "\x42\x30";
             return b;
         }()},
    };
    for (const auto& w : widest) {
        LineChunkReader reader(*codec);
        EXPECT_TRUE(reader.feed(w.bytes).empty()) << w.name;
        EXPECT_EQ(reader.pendingLineMinimumLength(), 10000U) << w.name;
        ASSERT_EQ(reader.finish().size(), 1U) << w.name;
        EXPECT_EQ(reader.pendingLineMinimumLength(), 0U) << w.name;
    }
}

class LineReaderFiles : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("numvora-read-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(LineReaderFiles, ReadsAFile) {
    const auto path = folder_ / "numbers.txt";
    std::ofstream(path, std::ios::binary) << "09012345678\r\n\x82\x4F\r\n";
    auto codec = makeCp932Codec();
    EXPECT_EQ(toVector(readLines(path, *codec)), (std::vector<std::u16string>{u"09012345678", u"０"}));
}

TEST_F(LineReaderFiles, FolderOrMissingFileIsAReadFailureWithAReason) {
    auto codec = makeCp932Codec();
    for (const auto& path : {folder_, folder_ / "missing.txt"}) {
        try {
            readLines(path, *codec);
            ADD_FAILURE() << path << " was read";
        } catch (const ReadFailure& failure) {
            EXPECT_STRNE(failure.what(), "") << path;
        }
    }
}

}  // namespace
}  // namespace numvora::textio
