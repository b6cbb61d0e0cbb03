#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/text_stream.h"
#include "textio/utf8_boundary.h"

namespace numvora::cli {
namespace {

class RecordingSink final : public TextSink {
public:
    bool write(std::string_view utf8) override {
        pieces.emplace_back(utf8);
        return !failing;
    }
    std::string joined() const {
        std::string all;
        for (const auto& piece : pieces) all += piece;
        return all;
    }
    std::vector<std::string> pieces;
    bool failing = false;
};

// Each text beside the part of it that holds whole characters only.
TEST(TextStream, WholeCharacterLength) {
    const struct {
        std::string_view text;
        std::string_view whole;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"a\xE3\x82", "a"},                                // エ cut after two of its three bytes
        {"a\xE3", "a"},                                    // and after one
        {"\xE3\x82\xA8", "\xE3\x82\xA8"},                  // エ whole
        {"x\xF0\x9F\x98", "x"},                            // U+1F600 cut
        {"x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"},        // and whole
        {"x\xC2", "x"},                                    // U+00A5 cut
        {"\x80\x80\x80\x80", "\x80\x80\x80\x80"},          // stray continuation bytes are whole
        {"a\xFF", "a\xFF"},                                // as is a byte that starts nothing
        {"\xE3\x82\xA8\x82\xA8", "\xE3\x82\xA8\x82\xA8"},  // a continuation too many
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.text.starts_with(c.whole));
        EXPECT_EQ(textio::wholeUtf8Length(c.text), c.whole.size())
            << testing::PrintToString(std::string(c.text));
    }
}

// The text arrives unchanged, and every piece handed on ends with a whole
// character, however the writes cut it.
TEST(TextStream, HandsOnWholeCharactersOnly) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text += "numvora-check: 番号.txt:1: 11桁で入力してください。😀\n";
    for (const std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{100000}}) {
        RecordingSink sink;
        {
            WholeCharacterBuffer buffer(sink);
            std::ostream stream(&buffer);
            for (std::size_t i = 0; i < text.size(); i += step) {
                stream.write(text.data() + i, static_cast<std::streamsize>(std::min(step, text.size() - i)));
                if (i % 3 == 0) stream.flush();  // flushes inside characters, too
            }
        }
        EXPECT_TRUE(sink.joined() == text) << "step " << step;
        EXPECT_GT(sink.pieces.size(), 1u);
        for (const auto& piece : sink.pieces) {
            ASSERT_EQ(textio::wholeUtf8Length(piece), piece.size()) << "step " << step;
        }
    }
}

TEST(TextStream, UnfinishedEndAndFailedWrites) {
    RecordingSink sink;
    {
        WholeCharacterBuffer buffer(sink);
        std::ostream stream(&buffer);
        stream << "エラー\xE3\x82" << std::flush;
        EXPECT_EQ(sink.joined(), "エラー");
        sink.failing = true;
        stream << "\xA8" << std::flush;
        EXPECT_TRUE(stream.bad());
    }
    EXPECT_EQ(sink.joined(), "エラーエ");

    // The end of the stream hands on even an unfinished character.
    RecordingSink last;
    {
        WholeCharacterBuffer buffer(last);
        std::ostream(&buffer) << "a\xE3";
    }
    EXPECT_EQ(last.joined(), "a\xE3");
}

}  // namespace
}  // namespace numvora::cli
