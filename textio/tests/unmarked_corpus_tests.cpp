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
#include "textio/ascii.h"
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

// Whether every non-ASCII byte lies in A1 to DF: the only lines that both
// encodings read, as half-width katakana and as two-byte UTF-8 characters.
bool halfWidthTwin(std::string_view bytes) {
    return LineChunkReader::firstNonAscii(bytes) < bytes.size() && std::ranges::all_of(bytes, [](char c) {
               const auto b = static_cast<unsigned char>(c);
               return b < 0x80 || (b >= 0xA1 && b <= 0xDF);
           });
}

// A UTF-8 line is read as its text, unless its bytes are also half-width
// katakana and its UTF-8 reading is not European names (a lone Greek or
// Cyrillic letter, say); prints how many of those there are.
TEST(UnmarkedInput, Utf8LinesReadAsTheirTextUnlessTheyAreHalfWidthKatakanaToo) {
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    OneLine reader;
    for (const std::u16string& text : captionsAndNames()) EXPECT_EQ(reader.read(*codec, utf8Of(text)), text);
    std::cout << "UTF-8 lines read as half-width katakana, of the lines of each length\n";
    for (const NamedSet& set : namedSets()) {
        std::cout << std::setw(20) << set.name << ":";
        for (std::size_t length = 1; length <= kLongest; ++length) {
            std::size_t twins = 0;
            const std::vector<Line> lines = linesOf(set.characters, length, kPasses);
            for (const Line& line : lines) {
                const std::string bytes = utf8Of(line.text);
                if (reader.read(*codec, bytes) == line.text) continue;
                EXPECT_TRUE(halfWidthTwin(bytes)) << testing::PrintToString(bytes);
                ++twins;
            }
            std::cout << " " << length << ":" << twins << "/" << lines.size();
        }
        std::cout << "\n";
    }
}

// A code page 932 line reads as its text unless its bytes happen to be
// well-formed UTF-8 and are not half-width katakana alone that reads as no
// European name; the captions and names never are, and lines of three
// characters or more rarely are.  Prints how many are, for each length.
TEST(UnmarkedInput, Cp932LinesReadAsTheirTextUnlessWellFormedUtf8ByChance) {
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    OneLine reader;
    for (const std::u16string& text : captionsAndNames()) {
        const std::string bytes = cp932Of(text);
        EXPECT_EQ(reader.read(*codec, bytes), text);
    }

    std::cout
        << "code page 932 lines that are well-formed UTF-8 by chance, and of them read as UTF-8, of the "
           "lines of each length\n";
    for (const NamedSet& set : namedSets()) {
        std::cout << std::setw(20) << set.name << ":";
        for (std::size_t length = 1; length <= kLongest; ++length) {
            std::size_t chance = 0;
            std::size_t misread = 0;
            const std::vector<Line> lines = linesOf(set.characters, length, kPasses);
            for (const Line& line : lines) {
                const std::u16string read = reader.read(*codec, line.cp932);
                if (LineChunkReader::firstNonAscii(line.cp932) < line.cp932.size() &&
                    comesBackThroughUtf16(line.cp932)) {
                    ++chance;
                    misread += read != line.text ? 1 : 0;
                } else {
                    EXPECT_EQ(read, line.text) << testing::PrintToString(line.cp932);
                }
            }
            std::cout << " " << length << ":" << chance << "," << misread << "/" << lines.size();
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

// Lists as people keep them, 1 to 50 records, each file read whole as one
// input: names in half-width katakana alone (a フリガナ column exported
// by itself, a memo such as ﾏｲﾅｽ), フリガナ beside the names in kanji, all
// in code page 932; European, Cyrillic and Greek names in UTF-8; and UTF-8
// Japanese lists into which a code page 932 record was pasted.
const std::u16string_view kFamilyNames[] = {
    u"ﾔﾏﾀﾞ", u"ﾀﾅｶ",   u"ｽｽﾞｷ", u"ｻﾄｳ",   u"ﾀｶﾊｼ", u"ﾜﾀﾅﾍﾞ", u"ｲﾄｳ",  u"ﾅｶﾑﾗ", u"ｺﾊﾞﾔｼ", u"ｶﾄｳ",
    u"ﾖｼﾀﾞ", u"ﾔﾏﾓﾄ",  u"ｻｻｷ",  u"ﾏﾂﾓﾄ",  u"ｲﾉｳｴ", u"ｷﾑﾗ",   u"ﾊﾔｼ",  u"ｼﾐｽﾞ", u"ﾔﾏｻﾞｷ", u"ﾓﾘ",
    u"ｱﾍﾞ",  u"ｲｹﾀﾞ",  u"ﾊｼﾓﾄ", u"ﾔﾏｸﾞﾁ", u"ｲｼｶﾜ", u"ｵｶﾞﾜ",  u"ﾏｴﾀﾞ", u"ﾌｼﾞﾀ", u"ｺﾞﾄｳ",  u"ﾊｾｶﾞﾜ",
    u"ﾑﾗｶﾐ", u"ｺﾝﾄﾞｳ", u"ｲｼｲ",  u"ｻｲﾄｳ",  u"ｻｶﾓﾄ", u"ｱｵｷ",   u"ﾆｼﾑﾗ", u"ﾌｸﾀﾞ", u"ｵｵﾀ",   u"ﾐｳﾗ",
    u"ﾏﾂﾀﾞ", u"ﾅｶﾉ",   u"ｵﾉ",   u"ﾀﾑﾗ",   u"ﾜﾀﾞ",  u"ﾊﾗ",    u"ｻｶｲ",  u"ｸﾄﾞｳ", u"ﾐﾔｻﾞｷ", u"ﾏｷ",
    u"ﾏｷﾉ",  u"ｷﾉｼﾀ",  u"ﾁﾊﾞ",  u"ｸﾎﾞ",   u"ﾏﾂｲ",  u"ｷｸﾁ",   u"ﾉﾉﾑﾗ", u"ｱﾗｲ",  u"ﾐﾔﾓﾄ",  u"ｵｵﾂｶ",
};
const std::u16string_view kGivenNames[] = {
    u"ﾕｷ",   u"ﾏｷ",  u"ﾐｶ",  u"ﾏｲ",  u"ﾅｵ",   u"ﾕｲ",   u"ﾘｶ",  u"ﾐｷ",   u"ﾕｶ",   u"ｴﾘ",  u"ｱｲ",  u"ﾕｳ",
    u"ﾘｮｳ",  u"ｹﾝ",  u"ｼｮｳ", u"ﾀﾛｳ", u"ﾊﾅｺ",  u"ﾋﾛｼ",  u"ﾀｹｼ", u"ﾏｻﾄ",  u"ｹﾝｼﾞ", u"ﾕｳｷ", u"ﾀｸﾔ", u"ﾀﾞｲｽｹ",
    u"ｼｮｳﾀ", u"ﾋﾛｷ", u"ﾅｵｷ", u"ﾕｳﾀ", u"ｶｽﾞﾔ", u"ﾂﾊﾞｻ", u"ﾏｺﾄ", u"ｱｷﾗ",  u"ｻﾄｼ",  u"ﾐﾉﾙ", u"ﾖｼｺ", u"ﾐﾁｺ",
    u"ｹｲｺ",  u"ﾕｳｺ", u"ﾄﾓｺ", u"ｱﾔ",  u"ﾐﾎ",   u"ｻｷ",   u"ﾕﾐ",  u"ﾒｸﾞﾐ", u"ﾅﾂﾐ",  u"ｱﾔｶ", u"ﾐｻｷ", u"ﾏﾕﾐ",
    u"ﾅﾅ",   u"ﾓﾓ",  u"ﾘﾝ",  u"ﾕｲﾅ", u"ﾐｵ",   u"ﾐｻ",   u"ﾏｵ",  u"ﾘｻ",   u"ﾐﾕｷ",  u"ﾂｷ",  u"ﾄｼ",  u"ﾏｲﾅ",
};
const std::u16string_view kKanjiNames[] = {u"山田 太郎", u"田中 花子", u"鈴木 一郎", u"佐藤 美香",
                                           u"高橋 由紀", u"渡辺 真紀", u"伊藤 結衣", u"中村 直樹"};
const std::u16string_view kMemos[] = {u"ﾏｲﾅｽ", u"ｶｲｼｬ", u"ｼﾞﾀｸ", u"ﾙｽ", u"ﾃｽﾄ", u""};
const std::u16string_view kEuropeanNames[] = {
    u"Müller",
    u"José García",
    u"Zoë Martin",
    u"Łukasz Nowak",
    u"François Dupont",
    u"Björn Åström",
    u"Søren Kierkegaard",
    u"Jürgen Groß",
    u"Núñez",
    u"Antonín Dvořák",
    u"Chloé Lefèvre",
    u"Anaïs Noël",
    u"Иван Петров",
    u"Соколов",
    u"Яковлев",
    u"Соболев",
    u"Ян",
    u"Сима",
    u"Филипп Семенов",
    u"Наталья Смирнова",
    u"Ольга",
    u"Дмитрий Волков",
    u"Νίκος Παπαδόπουλος",
    u"Σοφία",
    u"Ελένη",
    u"Γιώργος",
    u"Τάσος",
    u"Ρένα",
};

enum class ListKind : std::uint8_t { HalfWidthNames, Furigana, European, PastedCp932 };

struct ListFile {
    std::string bytes;
    std::vector<std::u16string> lines;  // as they read
    std::size_t nonAsciiLines = 0;
};

ListFile makeList(ListKind kind, std::size_t records, std::mt19937& random) {
    const auto pick = [&](const auto& names) { return std::u16string(names[random() % std::size(names)]); };
    ListFile file;
    const auto add = [&](const std::u16string& text, bool cp932) {
        file.bytes += cp932 ? cp932Of(text) : utf8Of(text);
        file.bytes += "\r\n";
        file.lines.push_back(text);
        file.nonAsciiLines += isAscii(text) ? 0 : 1;
    };
    const std::size_t pasted = random() % records;
    for (std::size_t r = 0; r < records; ++r) {
        const std::u16string phone = u"090" + std::u16string(u"12345678").substr(0, 8);
        switch (kind) {
            case ListKind::HalfWidthNames: {
                const unsigned form = random() % 3;
                const std::u16string name = form == 0   ? pick(kGivenNames)
                                            : form == 1 ? pick(kFamilyNames)
                                                        : pick(kFamilyNames) + u" " + pick(kGivenNames);
                add(std::u16string(name).append(u",").append(phone).append(u",").append(pick(kMemos)), true);
                break;
            }
            case ListKind::Furigana:
                add(pick(kKanjiNames) + u"," + pick(kFamilyNames) + u" " + pick(kGivenNames) + u"," + phone,
                    true);
                break;
            case ListKind::European: add(pick(kEuropeanNames) + u"," + phone, false); break;
            case ListKind::PastedCp932:
                if (r == pasted) {
                    add(pick(random() % 2 == 0 ? kGivenNames : kFamilyNames) + u"," + phone, true);
                } else {
                    add(pick(kKanjiNames) + u"," + phone, false);
                }
                break;
        }
    }
    return file;
}

std::vector<std::u16string> readWhole(Cp932Codec& codec, std::string_view bytes) {
    struct Lines final : LineSink {
        void line(const LineText& text, LinePart) override {
            std::u16string widened;
            all.emplace_back(text.utf16(widened));
        }
        std::vector<std::u16string> all;
    } lines;
    LineChunkReader reader(codec);
    reader.feed(bytes, lines);
    reader.finish(lines);
    return lines.all;
}

TEST(UnmarkedInput, NameListsReadAsWrittenFromThreeNonAsciiLinesOn) {
    const std::unique_ptr<Cp932Codec> codec = makeCp932Codec();
    constexpr int kFilesPerLength = 40;
    const struct {
        ListKind kind;
        const char* name;
    } kinds[] = {{ListKind::HalfWidthNames, "half-width names, code page 932"},
                 {ListKind::Furigana, "kanji and フリガナ, code page 932"},
                 {ListKind::European, "European, Cyrillic, Greek, UTF-8"},
                 {ListKind::PastedCp932, "UTF-8 with a code page 932 record"}};
    std::cout << "files misread, of the files of 1, 2, and 3 or more non-ASCII lines\n";
    for (const auto& kind : kinds) {
        std::mt19937 random(static_cast<std::uint32_t>(kind.kind) + 17);
        std::array<std::size_t, 3> files{}, misread{}, misreadLines{};
        for (std::size_t records = 1; records <= 50; ++records) {
            for (int i = 0; i < kFilesPerLength; ++i) {
                const ListFile file = makeList(kind.kind, records, random);
                if (file.nonAsciiLines == 0) continue;
                const std::size_t bucket = std::min<std::size_t>(file.nonAsciiLines, 3) - 1;
                const std::vector<std::u16string> read = readWhole(*codec, file.bytes);
                ASSERT_EQ(read.size(), file.lines.size());
                std::size_t wrong = 0;
                for (std::size_t l = 0; l < read.size(); ++l) wrong += read[l] != file.lines[l] ? 1 : 0;
                ++files[bucket];
                misread[bucket] += wrong > 0 ? 1 : 0;
                misreadLines[bucket] += wrong;
                if (bucket == 2) {
                    EXPECT_EQ(wrong, 0U) << kind.name << ": " << testing::PrintToString(file.bytes);
                }
            }
        }
        std::cout << std::setw(36) << kind.name << ":";
        for (std::size_t b = 0; b < 3; ++b)
            std::cout << " " << misread[b] << " of " << files[b] << " (" << misreadLines[b] << " lines)";
        std::cout << "\n";
    }
}

}  // namespace
}  // namespace numvora::textio
