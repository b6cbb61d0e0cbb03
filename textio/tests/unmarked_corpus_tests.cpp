// Input without a byte-order mark, read by the rule (UTF-8 when well-formed
// UTF-8, code page 932 otherwise) on corpora made here: the answer captions,
// half-width katakana names, and lines of 1 to 20 characters that hold every
// character of JIS X 0208, of the half-width katakana and of the NEC and IBM
// extensions, each in code page 932 and in UTF-8.  Each line is read as an
// input of its own, which is the least that the rule judges from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "classify/captions.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

struct Character {
    std::string bytes;  // code page 932
    std::u16string text;
};

// The code page 932 characters whose bytes lie in [first, last]: single
// bytes, or lead and trail bytes (trail 40 to FC but 7F), each that decodes
// to one character.
std::vector<Character> charactersIn(Cp932Codec& codec, unsigned first, unsigned last) {
    std::vector<Character> characters;
    const auto add = [&](std::string bytes) {
        std::u16string text;
        codec.decode(bytes, text);
        if (text.size() == 1 && text[0] != u'\uFFFD')
            characters.push_back({std::move(bytes), std::move(text)});
    };
    for (unsigned code = first; code <= last; ++code) {
        if (code < 0x100) {
            add(std::string(1, static_cast<char>(code)));
        } else if ((code & 0xFF) >= 0x40 && (code & 0xFF) <= 0xFC && (code & 0xFF) != 0x7F) {
            add({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        }
    }
    return characters;
}

struct CharacterSets {
    std::vector<Character> jisX0208;  // rows 1 to 8 and the two kanji levels
    std::vector<Character> halfWidthKatakana;
    std::vector<Character> necRow13;
    std::vector<Character> necSelectedIbm;
    std::vector<Character> ibm;
    std::vector<Character> all;  // all of them, ASCII digits and the blank
};

const CharacterSets& characterSets() {
    static const CharacterSets sets = [] {
        const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
        CharacterSets s;
        for (const auto& [first, last] :
             {std::pair{0x8140U, 0x84FCU}, {0x889FU, 0x9FFCU}, {0xE040U, 0xEAFCU}}) {
            const auto part = charactersIn(*codec, first, last);
            s.jisX0208.insert(s.jisX0208.end(), part.begin(), part.end());
        }
        s.halfWidthKatakana = charactersIn(*codec, 0xA1, 0xDF);
        s.necRow13 = charactersIn(*codec, 0x8740, 0x879C);
        s.necSelectedIbm = charactersIn(*codec, 0xED40, 0xEEFC);
        s.ibm = charactersIn(*codec, 0xFA40, 0xFC4B);
        for (const auto* part : {&s.jisX0208, &s.halfWidthKatakana, &s.necRow13, &s.necSelectedIbm, &s.ibm})
            s.all.insert(s.all.end(), part->begin(), part->end());
        for (const char c : std::string_view(" 0123456789"))
            s.all.push_back({std::string(1, c), {char16_t(c)}});
        return s;
    }();
    return sets;
}

struct Line {
    std::string cp932;
    std::u16string text;
};

// Lines of length characters in which every character of the set comes
// `passes` times: the set in a shuffled order (its own shuffle, so that
// every platform makes the same lines), cut into lines, the last one filled
// up from the start.
std::vector<Line> linesOf(const std::vector<Character>& set, std::size_t length, int passes) {
    std::vector<const Character*> order;
    std::mt19937 random(static_cast<std::uint32_t>(length * 7919 + set.size()));
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<const Character*> shuffled(set.size());
        for (std::size_t i = 0; i < set.size(); ++i) shuffled[i] = &set[i];
        for (std::size_t i = shuffled.size() - 1; i > 0; --i)
            std::swap(shuffled[i], shuffled[random() % (i + 1)]);
        order.insert(order.end(), shuffled.begin(), shuffled.end());
    }
    std::vector<Line> lines;
    for (std::size_t at = 0; at < order.size(); at += length) {
        Line line;
        for (std::size_t i = 0; i < length; ++i) {
            const Character& c = *order[(at + i) % order.size()];
            line.cp932 += c.bytes;
            line.text += c.text;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string utf8Of(std::u16string_view text) {
    std::string bytes;
    appendUtf16AsUtf8(text, bytes);
    return bytes;
}

std::string cp932Of(std::u16string_view text) {
    std::string bytes;
    EXPECT_FALSE(makeCp932Codec()->encode(text, bytes).has_value());
    return bytes;
}

// The line that a reader hands on for bytes that are a whole input: the
// line with CR LF after it.
class OneLine final : public LineSink {
public:
    void line(const LineText& text, LinePart) override {
        std::u16string widened;
        read_ = text.utf16(widened);
        ++lines_;
    }
    std::u16string read(Cp932Codec& codec, std::string_view bytes) {
        lines_ = 0;
        LineChunkReader reader(codec);
        reader.feed(std::string(bytes) + "\r\n", *this);
        reader.finish(*this);
        EXPECT_EQ(lines_, 1);
        return read_;
    }

private:
    std::u16string read_;
    int lines_ = 0;
};

// Well-formed UTF-8, told independently of the reader: exactly the bytes
// that come back unchanged through UTF-16, since each ill-formed byte
// becomes U+FFFD.
bool comesBackThroughUtf16(std::string_view bytes) {
    std::u16string text;
    appendUtf8AsUtf16(bytes, text);
    return utf8Of(text) == bytes;
}

// Japanese names and words as lists hold them, in half-width katakana too.
const std::u16string_view kNames[] = {
    u"ﾃｽﾄ",       u"ｶﾌﾞｼｷｶﾞｲｼｬ",     u"ﾔﾏﾀﾞ ﾀﾛｳ", u"ﾀﾅｶ",     u"ｽｽﾞｷ ﾊﾅｺ",
    u"山田 太郎", u"株式会社テスト", u"①②③ ㈱ Ⅹ", u"髙橋 﨑", u"090-1234-5678 山田",
};

// Every caption, split at its inner line break, and the names.
std::vector<std::u16string> captionsAndNames() {
    std::vector<std::u16string> texts;
    for (const classify::CaptionRow& row : classify::detail::kCaptionRows) {
        std::u16string_view caption = row.text;
        for (std::size_t end; (end = caption.find(u"\r\n")) != std::u16string_view::npos;) {
            texts.emplace_back(caption.substr(0, end));
            caption.remove_prefix(end + 2);
        }
        texts.emplace_back(caption);
    }
    for (const std::u16string_view name : kNames) texts.emplace_back(name);
    return texts;
}

struct NamedSet {
    const char* name;
    const std::vector<Character>& characters;
};

std::vector<NamedSet> namedSets() {
    const CharacterSets& s = characterSets();
    return {{"JIS X 0208", s.jisX0208},
            {"half-width katakana", s.halfWidthKatakana},
            {"NEC row 13", s.necRow13},
            {"NEC-selected IBM", s.necSelectedIbm},
            {"IBM", s.ibm},
            {"all, with digits", s.all}};
}

// The share of all lines of length characters of the set (each character
// as likely) whose bytes are well-formed UTF-8 and not all ASCII (which
// reads the same either way), exactly: the chance that a
// UTF-8 decoder's state, walked character by character, is back at its start
// after the last one.  States: 0 the start; 1 to 7 the continuation bytes
// still due, with the range of the next (Unicode Table 3-7); 8 ill-formed.
std::vector<double> wellFormedShares(const std::vector<Character>& set, std::size_t longest) {
    constexpr int kStates = 9, kIllFormed = 8;
    const auto step = [](int state, unsigned char b) {
        if (state == 0) {
            if (b < 0x80) return 0;
            if (b >= 0xC2 && b <= 0xDF) return 1;
            if (b == 0xE0) return 3;
            if (b == 0xED) return 4;
            if (b >= 0xE1 && b <= 0xEF) return 2;
            if (b == 0xF0) return 6;
            if (b >= 0xF1 && b <= 0xF3) return 5;
            if (b == 0xF4) return 7;
            return kIllFormed;
        }
        if (state == kIllFormed) return kIllFormed;
        const unsigned char low = state == 3 ? 0xA0 : state == 6 ? 0x90 : 0x80;
        const unsigned char high = state == 4 ? 0x9F : state == 7 ? 0x8F : 0xBF;
        if (b < low || b > high) return kIllFormed;
        return state == 1 ? 0 : state <= 4 ? 1 : 2;
    };
    std::vector<std::array<int, kStates>> after(set.size());
    for (std::size_t c = 0; c < set.size(); ++c) {
        for (int state = 0; state < kStates; ++state) {
            int s = state;
            for (const char b : set[c].bytes) s = step(s, static_cast<unsigned char>(b));
            after[c][static_cast<std::size_t>(state)] = s;
        }
    }
    const double asciiShare =
        static_cast<double>(std::ranges::count_if(
            set, [](const Character& c) { return static_cast<unsigned char>(c.bytes[0]) < 0x80; })) /
        static_cast<double>(set.size());
    double allAscii = 1.0;
    std::array<double, kStates> chance{1.0};
    std::vector<double> shares;
    for (std::size_t length = 1; length <= longest; ++length) {
        std::array<double, kStates> next{};
        for (std::size_t c = 0; c < set.size(); ++c) {
            for (std::size_t state = 0; state < kStates; ++state)
                next[static_cast<std::size_t>(after[c][state])] +=
                    chance[state] / static_cast<double>(set.size());
        }
        chance = next;
        allAscii *= asciiShare;
        shares.push_back(std::max(0.0, chance[0] - allAscii));
    }
    return shares;
}

constexpr int kPasses = 4;
constexpr std::size_t kLongest = 20;

// The exact shares agree with a count of every line of up to three
// half-width katakana.
TEST(UnmarkedInput, ExactSharesAgreeWithACountOfEveryShortLine) {
    const std::vector<Character>& set = characterSets().halfWidthKatakana;
    const std::vector<double> shares = wellFormedShares(set, 3);
    std::vector<std::string> lines{""};
    for (std::size_t length = 1; length <= 3; ++length) {
        std::vector<std::string> longer;
        std::size_t wellFormed = 0;
        for (const std::string& line : lines) {
            for (const Character& c : set) {
                longer.push_back(line + c.bytes);
                wellFormed += isWellFormedUtf8(longer.back(), false) ? 1 : 0;
            }
        }
        lines = std::move(longer);
        EXPECT_NEAR(shares[length - 1] * static_cast<double>(lines.size()), static_cast<double>(wellFormed),
                    1e-6)
            << length;
    }
    EXPECT_GT(shares[1], 0.0);
}

TEST(UnmarkedInput, TheCharacterSetsAreWhole) {
    const CharacterSets& s = characterSets();
    EXPECT_EQ(s.jisX0208.size(), 6879U);
    EXPECT_EQ(s.halfWidthKatakana.size(), 63U);
    EXPECT_EQ(s.necRow13.size(), 83U);
    EXPECT_EQ(s.necSelectedIbm.size(), 374U);
    EXPECT_EQ(s.ibm.size(), 388U);
}

// No UTF-8 line is ever read as code page 932.
TEST(UnmarkedInput, EveryUtf8LineReadsAsItsText) {
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    OneLine reader;
    for (const std::u16string& text : captionsAndNames()) EXPECT_EQ(reader.read(*codec, utf8Of(text)), text);
    for (const NamedSet& set : namedSets()) {
        std::size_t misread = 0;
        for (std::size_t length = 1; length <= kLongest; ++length) {
            for (const Line& line : linesOf(set.characters, length, kPasses))
                misread += reader.read(*codec, utf8Of(line.text)) != line.text ? 1 : 0;
        }
        EXPECT_EQ(misread, 0U) << set.name;
    }
}

// A code page 932 line reads as its text unless its bytes happen to be
// well-formed UTF-8; the captions and names never are, and lines of three
// characters or more rarely are.  Prints how many are, for each length.
TEST(UnmarkedInput, Cp932LinesReadAsTheirTextUnlessWellFormedUtf8ByChance) {
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    OneLine reader;
    for (const std::u16string& text : captionsAndNames()) {
        const std::string bytes = cp932Of(text);
        const bool ascii = LineChunkReader::firstNonAscii(bytes) == bytes.size();
        EXPECT_TRUE(ascii || !comesBackThroughUtf16(bytes)) << testing::PrintToString(bytes);
        EXPECT_EQ(reader.read(*codec, bytes), text);
    }

    std::cout << "code page 932 lines that are well-formed UTF-8 by chance, of the lines of each length\n";
    for (const NamedSet& set : namedSets()) {
        std::cout << std::setw(20) << set.name << ":";
        for (std::size_t length = 1; length <= kLongest; ++length) {
            std::size_t chance = 0;
            const std::vector<Line> lines = linesOf(set.characters, length, kPasses);
            for (const Line& line : lines) {
                const std::u16string read = reader.read(*codec, line.cp932);
                if (LineChunkReader::firstNonAscii(line.cp932) < line.cp932.size() &&
                    comesBackThroughUtf16(line.cp932)) {
                    ++chance;
                    std::u16string asUtf8;
                    appendUtf8AsUtf16(line.cp932, asUtf8);
                    EXPECT_EQ(read, asUtf8);
                } else {
                    EXPECT_EQ(read, line.text) << testing::PrintToString(line.cp932);
                }
            }
            std::cout << " " << length << ":" << chance << "/" << lines.size();
        }
        std::cout << "\n" << std::setw(21) << "of all lines:";
        const std::vector<double> shares = wellFormedShares(set.characters, kLongest);
        for (std::size_t length = 1; length <= kLongest; ++length)
            std::cout << " " << length << ":" << std::setprecision(2) << shares[length - 1] * 100 << "%";
        std::cout << "\n";
        if (&set.characters == &characterSets().halfWidthKatakana) {
            // Each well-formed pair is a lead ﾂ to ﾟ and a trail ｡ to ｿ: an
            // odd length never is.
            for (std::size_t length = 1; length <= kLongest; length += 2) EXPECT_EQ(shares[length - 1], 0.0);
        } else {
            for (std::size_t length = 3; length <= kLongest; ++length)
                EXPECT_LT(shares[length - 1], 0.005) << set.name << ", " << length << " characters";
        }
    }
}

}  // namespace
}  // namespace numvora::textio
