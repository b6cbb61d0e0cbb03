// Hostile input for the command and the batch check of a drop: binary bytes,
// NUL bytes, broken code page 932, a 100 MB line, a million empty lines, a
// file that cannot be read and a file that is still being written.  Nothing
// may crash, hang or vanish: every line read gets its record, and every
// failure is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "classify/captions.h"
#include "cli/check_command.h"
#include "tests/support/command_runner.h"
#include "tests/support/piecewise_source.h"
#include "tests/support/temporary_folder.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

#include "ui/main_window/batch_check.h"

#ifdef __linux__
#include <sys/stat.h>
#endif

namespace numvora {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kTokai = "ツーカーセルラー 東海";  // the answer for 09012345678

using testing_support::CommandInput;
using testing_support::CommandResult;
using testing_support::runCommand;
using testing_support::TemporaryFolder;

std::size_t countOf(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(BadInput, CommandAnswersEveryLineOfBrokenText) {
    const struct {
        const char* name;
        std::string input;
        std::string out;
        int status;
    } cases[] = {
        {"NUL bytes stay in their lines", "09012345678\0\r\n\0\0\r\n09012345678"s,
         "09012345678\0 → エラー\n\0\0 → エラー\n09012345678 → "s + kTokai + "\n", 1},
        // A lead byte without its trail byte is one replacement character
        // and never swallows the line end after it.
        {"broken code page 932", "\x81\r\n09012345678\r\n\x82\r\x81\x39\r\n09012345678\xFC",
         "\uFFFD → エラー\n09012345678 → " + kTokai +
             "\n\uFFFD → エラー\n\uFFFD9 → エラー\n09012345678\uFFFD → エラー\n",
         1},
        // Bytes that neither UTF-8 nor code page 932 reads.
        {"a broken UTF-8 file with its mark", "\xEF\xBB\xBF\xFF\r\n09012345678\xFE\r\n\xF0\x9F\x98\x80",
         "\uFFFD → エラー\n09012345678\uFFFD → エラー\n\U0001F600 → エラー\n", 1},
        // A line that only code page 932 reads is read so, and said so once.
        {"a UTF-8 file with its mark and code page 932 lines",
         "\xEF\xBB\xBF\xC3\r\n09012345678\xE2\x82\r\n\xF0\x9F\x98\x80",
         "\uFF83 → エラー\n09012345678\u7AC4 → エラー\n\U0001F600 → エラー\n", 1},
    };
    // Read at once by one thread, and in pieces of 1 and 5 bytes, which
    // cut characters and CR LF pairs, by three checking threads.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CommandInput& input : {CommandInput{c.input, {}, 0}, CommandInput{c.input, {1, 5}, 3}}) {
            SCOPED_TRACE(input.checkThreads);
            const CommandResult run = runCommand({}, input);
            EXPECT_EQ(run.out, c.out);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(countOf(run.err, "\n") - countOf(run.err, ": read as code page 932"),
                      countOf(run.out, "エラー"))
                << run.err;
        }
    }
}

TEST(BadInput, BinaryBytesDisturbNoNeighbouringLine) {
    std::string binary;
    for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    // The 256 bytes hold an LF and a CR: three lines between the numbers.
    const std::string input = "09012345678\r\n" + binary + "\r\n02049281234\r\n";
    for (const char* encoding : {"utf-8", "cp932"}) {
        SCOPED_TRACE(encoding);
        const bool cp932 = std::string_view(encoding) == "cp932";
        const CommandResult run = runCommand({"--encoding", encoding}, input);
        const std::string end = cp932 ? "\r\n" : "\n";
        EXPECT_EQ(countOf(run.out, end), 5U);
        if (cp932) {
            EXPECT_TRUE(run.out.starts_with("09012345678 \x81\xA8 ")) << run.out.substr(0, 20);
            EXPECT_TRUE(
                run.out.ends_with("02049281234 \x81\xA8 \x89\xAB\x93\xEA\x83\x65\x83\x8C\x83\x81\x83\x62"
                                  "\x83\x5A\x81\x5B\x83\x57\r\n"));
            // Bytes that decode to no character are written as "?", and said.
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find("U+FFFD cannot be written in code page 932"), std::string::npos)
                << run.err;
        } else {
            EXPECT_TRUE(run.out.starts_with("09012345678 → " + kTokai + "\n"));
            EXPECT_TRUE(run.out.ends_with("02049281234 → 沖縄テレメッセージ\n"));
            EXPECT_EQ(run.status, 1);
        }
        EXPECT_EQ(countOf(run.out, cp932 ? "\x83\x47\x83\x89\x81\x5B" : "エラー"), 3U);
    }
}

// Keeps the count and the last bytes of what is written to it.
class TailSink final : public std::streambuf {
public:
    std::size_t count = 0;
    std::string tail;

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        tail.append(s, static_cast<std::size_t>(n));
        if (tail.size() > 4096) tail.erase(0, tail.size() - 64);
        return n;
    }
};

// The two windows as far as the batch check needs them: what reaches the
// list, the warnings, whether the list window was shown.
class ListingForm final : public ui::BatchMainWindow {
public:
    std::vector<std::u16string> warnings;

    void setCaption(classify::Code code) override { caption_ = classify::captionText(code); }
    float captionWidth() override { return 90.0F * static_cast<float>(caption_.size()); }
    float clientWidth() override { return 3240.0F; }
    void setCaptionLeft(float) override {}
    void focusNumberBox() override {}
    void setSelectionStart(std::int32_t) override {}
    void setSelectionLength(std::int32_t) override {}
    void setNumberText(std::u16string_view) override {}
    void showWarning(std::u16string_view text, std::u16string_view) override { warnings.emplace_back(text); }
    void setCaptionText(std::u16string_view text) override { caption_ = text; }
    float captionWidthFor(std::u16string_view text) override {
        return 90.0F * static_cast<float>(text.size());
    }
    float numberBoxWidth() const override { return 1275.0F; }
    float leftEdge() const override { return 0.0F; }

private:
    std::u16string caption_;
};

class ListingList final : public ui::BatchListWindow {
public:
    std::vector<std::u16string> listed;
    bool shown = false;

    ui::ResultLines& resultLines() override { return store_; }
    void showAppendedLines() override {
        while (listed.size() < store_.size()) listed.push_back(store_.entry(listed.size()));
    }
    void setListWidth(float width) override { listWidth_ = width; }
    float listWidth() const override { return listWidth_; }
    void setOuterWidth(float width) override { windowWidth_ = width; }
    float clientWidth() const override { return windowWidth_ - 30.0F; }
    void setListLeft(float) override {}
    void setLeft(float) override {}
    void showInFront() override { shown = true; }

private:
    ui::ResultLines store_;
    float listWidth_ = 3045.0F;
    float windowWidth_ = 3300.0F;
};

struct Windows {
    ListingForm form;
    ListingList list;
};

struct Batch {
    bool ran = false;
    Windows windows;
};

Batch dropFile(const fs::path& path) {
    Batch batch;
    const auto codec = textio::makeCp932Codec();
    batch.ran = ui::runBatch(batch.windows.form, batch.windows.list, path, *codec);
    return batch;
}

class LargeInput : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(LargeInput, AHundredMegabyteLineIsOneRecordSaidToBeTooLong) {
    const fs::path path = folder.path() / "one-line.txt";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string block(std::size_t{1} << 20, '0');
        for (int i = 0; i < 100; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    TailSink sink;
    std::ostream out(&sink);
    testing_support::PiecewiseSource in("");
    std::ostringstream err;
    EXPECT_EQ(cli::runCheckCommand({path.string()}, {in, out, out, err}), 1);
    EXPECT_EQ(sink.count, (std::size_t{100} << 20) + std::string(" → エラー\n").size());
    EXPECT_TRUE(sink.tail.ends_with("0000 → エラー\n"));
    EXPECT_EQ(err.str(),
              "numvora-check: " + path.string() + ":1: line too long to check (over 32767 characters)\n");

    // A drop ends with the file error, and lists nothing.
    const Batch batch = dropFile(path);
    EXPECT_FALSE(batch.ran);
    EXPECT_EQ(batch.windows.form.warnings,
              std::vector<std::u16string>{std::u16string(ui::kFileErrorMessage)});
    EXPECT_TRUE(batch.windows.list.listed.empty());
    EXPECT_FALSE(batch.windows.list.shown);
}

TEST_F(LargeInput, AMillionEmptyLinesAreAMillionRecords) {
    constexpr std::size_t kLines = 1'000'000;
    std::string bytes;
    for (std::size_t i = 0; i < kLines; ++i) bytes += "\r\n";
    const fs::path path = folder.write("empty-lines.txt", bytes);

    const CommandResult run = runCommand({path.string()});
    EXPECT_EQ(run.status, 1);
    std::string expected;
    for (std::size_t i = 0; i < kLines; ++i) expected += " → エラー\n";
    EXPECT_TRUE(run.out == expected) << "output of " << run.out.size() << " bytes differs";
    EXPECT_EQ(countOf(run.err, "\n"), kLines);
    EXPECT_TRUE(run.err.ends_with(":1000000: 数字を入力してください。\n"));

    const Batch batch = dropFile(path);
    EXPECT_TRUE(batch.ran);
    EXPECT_TRUE(batch.windows.form.warnings.empty());
    ASSERT_EQ(batch.windows.list.listed.size(), kLines);
    EXPECT_EQ(batch.windows.list.listed.front(), u" → エラー");
    EXPECT_EQ(batch.windows.list.listed.back(), u" → エラー");
    EXPECT_TRUE(batch.windows.list.shown);
}

#ifdef __linux__
// A file that opens but cannot be read: reading /proc/self/mem from its
// start fails with an I/O error, for root too.
TEST(BadInput, AFileThatCannotBeReadIsReportedNotTakenAsEmpty) {
    const std::string unreadable = "/proc/self/mem";
    TemporaryFolder folder;
    const fs::path good = folder.write("good.txt", "09012345678\r\n");
    const CommandResult run = runCommand({unreadable, good.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "numvora-check: /proc/self/mem: Input/output error\n");
    EXPECT_EQ(run.out, "09012345678 → " + kTokai + "\n");

    const Batch batch = dropFile(unreadable);
    EXPECT_FALSE(batch.ran);
    EXPECT_EQ(batch.windows.form.warnings,
              std::vector<std::u16string>{std::u16string(ui::kFileErrorMessage)});
    EXPECT_TRUE(batch.windows.list.listed.empty());
}
#endif

#if defined(__linux__) && defined(NUMVORA_HAVE_BATCH_CHECK)
// Dropping what is not a regular file (a named pipe without a writer, a
// device) ends the batch with the file error at once; the open never waits.
TEST(BadInput, ADropOfANamedPipeOrADeviceIsAFileErrorAtOnce) {
    TemporaryFolder folder;
    const fs::path fifo = folder.path() / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/zero"), fs::path("/dev/tty")}) {
        const Batch batch = dropFile(path);
        EXPECT_FALSE(batch.ran) << path;
        EXPECT_EQ(batch.windows.warnings, std::vector<std::u16string>{std::u16string(ui::kFileErrorMessage)})
            << path;
        EXPECT_TRUE(batch.windows.listed.empty()) << path;
    }
}
#endif

#ifdef __linux__
// Standard output on a full disk: the records cannot be written, which the
// command must say, and not end as if they were.
TEST(BadInput, OutputToAFullDiskIsAFailure) {
    for (const std::string input : {"09012345678\r\n", ""}) {
        std::ofstream full("/dev/full", std::ios::binary);
        ASSERT_TRUE(full.is_open());
        testing_support::PiecewiseSource in(input);
        std::ostringstream err;
        const int status = cli::runCheckCommand({}, {in, full, full, err});
        EXPECT_EQ(status, input.empty() ? 0 : 2) << input;
        EXPECT_EQ(err.str(),
                  input.empty() ? "" : "numvora-check: standard output: No space left on device\n");
    }
}
#endif

// While another program still appends to the file, the reader takes what is
// there: every whole line is answered, the half-written last one (if any) is
// checked as it stands, and the read ends.
TEST(BadInput, AFileStillBeingWrittenGivesWholeLinesAndEnds) {
    TemporaryFolder folder;
    const fs::path path = folder.path() / "growing.txt";
    const std::u16string number = u"09012345678";
    const auto check = [&](const std::vector<std::u16string>& records, const char* reader) {
        SCOPED_TRACE(reader);
        ASSERT_FALSE(records.empty());
        const std::u16string whole =
            number + u" → " + std::u16string(classify::captionText(classify::Code::TTKI));
        for (std::size_t i = 0; i + 1 < records.size(); ++i) ASSERT_EQ(records[i], whole) << "record " << i;
        const std::u16string& last = records.back();
        const auto arrow = last.find(u" → ");
        ASSERT_NE(arrow, std::u16string::npos);
        EXPECT_TRUE(number.starts_with(last.substr(0, arrow))) << "last line is a part of a number";
        EXPECT_TRUE(last == whole || last.ends_with(u" → エラー"));
    };
    const auto whileWriting = [&](const auto& read) {
        std::atomic<bool> begun = false;
        std::thread writer([&] {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < 100'000; ++i) {
                out << "09012";
                if (i % 97 == 0) out.flush();
                out << "345678\r\n";
                if (i % 89 == 0) out.flush();
                if (i == 1000) begun = true;
            }
        });
        while (!begun) std::this_thread::yield();
        read();
        writer.join();
    };

    whileWriting([&] {
        const CommandResult run = runCommand({path.string()});
        std::u16string text;
        textio::appendUtf8AsUtf16(run.out, text);
        std::vector<std::u16string> records;
        for (std::size_t at = 0, end; (end = text.find(u'\n', at)) != std::u16string::npos; at = end + 1) {
            records.push_back(text.substr(at, end - at));
        }
        check(records, "command");
        if (!records.empty()) {
            EXPECT_EQ(run.status, records.back().ends_with(u" → エラー") ? 1 : 0) << run.err;
        }
    });
    whileWriting([&] {
        const Batch batch = dropFile(path);
        EXPECT_TRUE(batch.ran);
        check(batch.windows.list.listed, "batch check");
    });
}

}  // namespace
}  // namespace numvora
