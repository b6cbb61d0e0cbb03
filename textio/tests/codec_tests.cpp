#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "classify/captions.h"
#include "textio/cp932_boundary.h"
#include "textio/cp932_round_trip.h"
#include "textio/text_codec.h"

namespace numvora::textio {
namespace {

struct DecodeCase {
    std::string bytes;
    std::u16string text;
};

TEST(Cp932Codec, DecodesWindowsCodePage932) {
    const DecodeCase cases[] = {
        {"09012345678", u"09012345678"},
        {"\x81\x60", u"\uFF5E"},            // wave dash as Windows maps it
        {"\x87\x40", u"\u2460"},            // NEC special row
        {"\x5C\x7E", u"\\~"},               // ASCII, not yen sign and overline
        {"\x1A\x1C\x7F", u"\x1A\x1C\x7F"},  // control codes unswapped
        {"\xB1\xDD", u"\uFF71\uFF9D"},      // half-width katakana
        {"\x82\xA0\x8C\x67", u"あ携"},
        {"\xED\x40\xFA\x40", u"\u7E8A\u2170"},  // NEC-selected and IBM extensions
        {"\xF0\x40", u"\uE000"},                // user-defined area
        {"a\x81", u"a\uFFFD"},                  // lead byte at the end
        {"\x81\r\n", u"\uFFFD\r\n"},            // a broken pair keeps the line end
        // The single bytes that Windows maps and the published table leaves out.
        {"\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {"\x82\x80\xA0", u"\uFFFD\uF8F0"},  // after a broken pair too
        // A broken lead byte never takes an ASCII character with it.
        {"\x85@ABC", u"\uFFFD@ABC"},
        {"\x85\x7E\xEB\x40", u"\uFFFD~\uFFFD@"},
        {"\x85\x80", u"\uFFFD"},  // a second byte that is not ASCII goes with it
    };
    auto codec = makeCp932Codec();
    for (const auto& c : cases) {
        std::u16string out = u"<";
        codec->decode(c.bytes, out);
        EXPECT_EQ(out, u"<" + c.text) << "bytes: " << testing::PrintToString(c.bytes);
    }
}

TEST(Cp932Codec, EncodesToTheBytesWindowsWrites) {
    const struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"0901\r\n", "0901\r\n"},
        {u"\uFF5E\u2460\u2192", "\x81\x60\x87\x40\x81\xA8"},
        {u"\u2252\u2170\uFFE2", "\x81\xE0\xFA\x40\x81\xCA"},  // duplicates go where Windows puts them
        {u"エラー", "\x83\x47\x83\x89\x81\x5B"},
        {u"\x1A\x7F", "\x1A\x7F"},
        {u"\uE000", "\xF0\x40"},
        {u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3", "\x80\xA0\xFD\xFE\xFF"},
        {u"a\uF8F3\u3042\u0080", "a\xFF\x82\xA0\x80"},
    };
    auto codec = makeCp932Codec();
    for (const auto& c : cases) {
        std::string out = "<";
        EXPECT_FALSE(codec->encode(c.text, out).has_value());
        EXPECT_EQ(out, "<" + c.bytes) << testing::PrintToString(c.text);
    }
}

// The characters that Mac and Linux input methods type where code page 932
// has its own: written as that character, the bytes glibc's iconv writes
// (and Python's cp932 codec, which refuses only U+2014), and read back as
// Windows reads those bytes.
TEST(Cp932Codec, WritesCodePage932sOwnFormOfWhatOtherSystemsType) {
    const struct {
        std::u16string text;
        std::string bytes;
        std::u16string readBack;
    } cases[] = {
        {u"\u301C", "\x81\x60", u"\uFF5E"},  // wave dash
        {u"\u2212", "\x81\x7C", u"\uFF0D"},  // minus sign
        {u"\u2016", "\x81\x61", u"\u2225"},  // double vertical line
        {u"\u2014", "\x81\x5C", u"\u2015"},  // em dash
        {u"\u00A2", "\x81\x91", u"\uFFE0"},  // cent sign
        {u"\u00A3", "\x81\x92", u"\uFFE1"},  // pound sign
        {u"\u00AC", "\x81\xCA", u"\uFFE2"},  // not sign
        // Amid text of every kind, and beside Windows' own forms.
        {u"a\u301C\u3042\u2212\u2016\u00A2\u00A3\u00AC\u2015b",
         "a\x81\x60\x82\xA0\x81\x7C\x81\x61\x81\x91\x81\x92\x81\xCA\x81\x5C"
         "b",
         u"a\uFF5E\u3042\uFF0D\u2225\uFFE0\uFFE1\uFFE2\u2015b"},
        {u"090\u22121234\u22125678\u301C\uFF5E",
         "090\x81\x7C"
         "1234\x81\x7C"
         "5678\x81\x60\x81\x60",
         u"090\uFF0D1234\uFF0D5678\uFF5E\uFF5E"},
        {u"\u2014\u2014\uF8F0\u2014\u0080", "\x81\x5C\x81\x5C\xA0\x81\x5C\x80",
         u"\u2015\u2015\uF8F0\u2015\u0080"},
    };
    auto codec = makeCp932Codec();
    for (const auto& c : cases) {
        std::string out = "<";
        EXPECT_FALSE(codec->encode(c.text, out).has_value()) << testing::PrintToString(c.text);
        EXPECT_EQ(out, "<" + c.bytes) << testing::PrintToString(c.text);
        std::u16string back;
        codec->decode(c.bytes, back);
        EXPECT_EQ(back, c.readBack) << testing::PrintToString(c.bytes);
    }

    // A character with no form of its own is still reported where it is,
    // after one of them, and written as "?" by the writers.
    std::string out;
    const auto failure = codec->encode(u"\u301C\u00A5\u2212", out);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->position, 1u);
    EXPECT_EQ(failure->character, U'\u00A5');
    out.clear();
    std::size_t replaced = 0;
    const auto first = encodeReplacingUnholdable(*codec, u"\u301C\u00A5\u2212\u2013\u00AC", out, &replaced);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->position, 1u);
    EXPECT_EQ(out, "\x81\x60?\x81\x7C?\x81\xCA");
    EXPECT_EQ(replaced, 2u);
}

TEST(Cp932Codec, ReportsTheFirstCharacterItCannotHold) {
    const struct {
        std::u16string text;
        std::size_t position;
        char32_t character;
    } cases[] = {
        {u"09\u00A5\u00A5", 2, 0xA5},  // yen sign: no best-fit guess
        {u"\u3042\U0001F600", 1, 0x1F600},
        {u"ab\xD800z", 2, 0xD800},  // unpaired surrogate
        {u"\uFFFD", 0, 0xFFFD},
        {u"\u2013", 0, 0x2013},        // en dash: no form of its own, unlike the em dash
        {u"\u3042\u200B", 1, 0x200B},  // default-ignorable: must not vanish
        {u"\uFEFF\u3042", 0, 0xFEFF},
        {u"\u3042\u00AD\u3044", 1, 0xAD},
        {u"\uF86F", 0, 0xF86F},  // its bytes would read back as U+2116
    };
    auto codec = makeCp932Codec();
    for (const auto& c : cases) {
        std::string out;
        const auto failure = codec->encode(c.text, out);
        ASSERT_TRUE(failure.has_value()) << testing::PrintToString(c.text);
        EXPECT_EQ(failure->position, c.position);
        EXPECT_EQ(failure->character, c.character);
    }
}

// Bytes that decoding and encoding give back as they were, and those they
// do not: the second code of a character that has two, a pair that is no
// character, a lead byte cut off.
TEST(Cp932RoundTrip, KeepsOnlyBytesThatComeBackUnchanged) {
    const auto codec = makeCp932Codec();
    const Cp932RoundTrip roundTrip(*codec);
    const struct {
        std::string bytes;
        bool kept;
    } cases[] = {
        {"", true},
        {"tel,090", true},
        {"\x82\xA0\x8C\x67\xB1\xDD", true},  // あ携, half-width katakana
        {"\x81\x60\x81\xE0\x87\x40", true},  // ～, ≒ in its first code, ①
        {"\x80\xA0\xFD", true},              // the bytes only Windows maps
        {"\x87\x90", false},                 // ≒ in the NEC row, written 81 E0
        {"\xED\x40", false},                 // NEC-selected, written in the IBM rows
        {"\x85\x40", false},                 // no character
        {"a\x95", false},
        // Where a run of ASCII passed sixteen (or eight) bytes at a time
        // ends: a character that does not come back, one parted at the
        // run's edge, a lead byte cut off after a whole run.
        {"0123456789abcdef\x87\x90", false},
        {"0123456789abcde\x87\x90", false},
        {"0123456\x87\x90", false},
        {"0123456789abcde\x82\xA0", true},
        {"0123456789abcdef0123456789abcdef\x95", false},
        {"\x82\xA0\xB1\x82\xA0\xB1\xB1\x87\x90", false},
        {"\xB1\xB1\xB1\x82\xA0,0123456789abcdef\xB1\x82\xA0", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTrip.keeps(c.bytes), c.kept) << testing::PrintToString(c.bytes);
}

// Text of any length is kept exactly when each of its characters is, read
// one by one: wherever a run of lead bytes (88 9F, E0 E0), a trail that is
// ASCII (95 5C), half-width katakana, a character that does not come back
// or a lead byte cut off falls beside a run of ASCII passed whole.
TEST(Cp932RoundTrip, KeepsTextAsItKeepsEachOfItsCharacters) {
    const auto codec = makeCp932Codec();
    const Cp932RoundTrip roundTrip(*codec);
    // Characters, and runs of ASCII as long as sixteen bytes and more.
    const std::string_view characters[] = {
        "a",        "0123456789abcdefg", "0123456", ",",    "\x82\xA0", "\x95\x5C", "\x88\x9F",
        "\xE0\xE0", "\x9F\xFC",          "\xB1",    "\x80", "\x87\x90", "\x85\x40", "\xEA\xA4"};
    std::mt19937 random(932);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        bool each = true;
        const auto count = std::uniform_int_distribution<int>(0, 40)(random);
        for (int k = 0; k < count; ++k) {
            const std::string_view character =
                characters[std::uniform_int_distribution<std::size_t>(0, std::size(characters) - 1)(random)];
            bytes += character;
            each = each && roundTrip.keeps(character);
        }
        if (round % 7 == 0) {  // a lead byte last, cut off
            bytes += '\x88';
            each = false;
        }
        ASSERT_EQ(roundTrip.keeps(bytes), each) << testing::PrintToString(bytes);
    }
}

// keeps on bytes after which memory holds A0, a byte that would make a pair
// with a lead byte: a lead byte last is cut off all the same.
bool keepsBeforeATrail(const Cp932RoundTrip& roundTrip, std::string bytes) {
    const std::size_t size = bytes.size();
    bytes += '\xA0';
    return roundTrip.keeps(std::string_view(bytes).substr(0, size));
}

// Long text is read sixty-four bytes at a time: a character parted at a
// window's edge, a trail that is a window's first byte (ASCII, or a byte
// that would lead a pair of its own if it started a character), a lead
// byte cut off at a window's end, a window of ASCII after one whose last
// lead's trail it holds.
TEST(Cp932RoundTrip, KeepsCharactersAcrossSixtyFourByteWindows) {
    const auto codec = makeCp932Codec();
    const Cp932RoundTrip roundTrip(*codec);
    const std::string a61(61, 'a');
    const std::string a63(63, 'a');
    const struct {
        std::string bytes;
        bool kept;
    } cases[] = {
        {a63 + "\x82\xA0", true},                      // あ across the edge
        {a63 + "\x87\x90", false},                     // ≒ in the NEC row across it
        {a63 + "\x88\x9F ", true},                     // 亜: 9F is a trail, not a lead with " "
        {a61 + "\x88\x9F\x95\x5C", true},              // 表 across the edge, its trail "\"
        {a61 + "\x88\x9F\x85\x40", false},             // no character, its trail "@"
        {a61 + "\xB1\x88\x9F\x88\x9F", true},          // an even run across the edge
        {a63 + "\x95\x5C" + a63 + "\x88\x9F ", true},  // the ASCII window's trail is its own
        {a63 + "\x82", false},                         // a lead byte last at 64
        {std::string(127, 'a') + "\x82", false},       // and at 128
        {a63 + "\x82\xA0" + a63 + "\x82\xA0", true},
        {std::string(128, '\xB1'), true},
        {std::string(64, 'a') + std::string(64, '\xB1') + "\x80\xA0\xFD", true},
        {std::string(64, 'a') + "\x87\x90" + std::string(64, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keepsBeforeATrail(roundTrip, c.bytes), c.kept) << testing::PrintToString(c.bytes);
}

// The code page with one byte alone no character, though it still trails a
// lead byte (82 A0, 82 DF): which bytes alone come back is the codec's to
// say, and a trail is never read as a character alone.
class WithoutLoneByte final : public Cp932Codec {
public:
    explicit WithoutLoneByte(char byte) : byte_(byte) {}
    void decode(std::string_view bytes, std::u16string& out) override {
        if (bytes == std::string_view(&byte_, 1)) {
            out += u'\uFFFD';
            return;
        }
        codec_->decode(bytes, out);
    }
    std::optional<EncodeFailure> encode(std::u16string_view text, std::string& out) override {
        return codec_->encode(text, out);
    }

private:
    char byte_;
    std::unique_ptr<Cp932Codec> codec_ = makeCp932Codec();
};

// Random bytes, in runs of those that may lead a pair (of every length, so
// that they end at odd and even offsets at and across window edges), of
// half-width katakana, of ASCII that may trail, of the few bytes that stand
// alone or are no character, are kept exactly when each of their characters
// decodes and encodes again to itself; and the same bytes with each
// character that is not kept put right, by one of the same shape, are kept
// whole.  With the codec as it is, every byte alone that is not a lead
// comes back; with one where A0 alone does not, or DF, a half-width
// katakana, does not.
TEST(Cp932RoundTrip, KeepsRandomBytesAsTheCodecKeepsEachCharacter) {
    std::unique_ptr<Cp932Codec> codecs[] = {makeCp932Codec(), std::make_unique<WithoutLoneByte>('\xA0'),
                                            std::make_unique<WithoutLoneByte>('\xDF')};
    for (const auto& codec : codecs) {
        const Cp932RoundTrip roundTrip(*codec);
        // What the codec makes of each character, a single byte at its value, a
        // pair at lead * 256 + trail: 0 not known yet, 1 kept, 2 not.
        std::vector<char> known(0x10000, 0);
        std::u16string text;
        std::string again;
        const auto codecKeeps = [&](std::string_view character) {
            const auto at = static_cast<unsigned char>(character[0]) * (character.size() == 2 ? 0x100U : 1U) +
                            (character.size() == 2 ? static_cast<unsigned char>(character[1]) : 0U);
            if (known[at] == 0) {
                text.clear();
                again.clear();
                codec->decode(character, text);
                const bool kept = text.find(u'\uFFFD') == std::u16string::npos &&
                                  !codec->encode(text, again) && again == character;
                known[at] = kept ? 1 : 2;
            }
            return known[at] == 1;
        };
        // A lead byte and the byte after it, or any other byte alone; mended
        // gets each character not kept replaced by one that is, whose bytes
        // lead a pair, are ASCII or are neither as the replaced ones were.
        struct Walked {
            bool each = true;
            bool cutOff = false;
            std::size_t lastNotKept = 0;  // where in bytes and in mended, which are as long
        };
        const auto walk = [&](std::string_view bytes, std::string& mended) {
            Walked walked;
            mended.clear();
            for (std::size_t i = 0; i < bytes.size();) {
                const bool lead = isCp932LeadByte(static_cast<unsigned char>(bytes[i]));
                const std::string_view character = bytes.substr(i, lead ? 2 : 1);
                i += character.size();
                if ((character.size() == 2 || !lead) && codecKeeps(character)) {
                    mended += character;
                    continue;
                }
                walked.each = false;
                walked.lastNotKept = i - character.size();
                if (!lead) {
                    mended += "\xB1";
                } else if (character.size() == 1) {
                    mended += character;  // cut off: no byte may follow
                    walked.cutOff = true;
                } else {
                    const auto trail = static_cast<unsigned char>(character[1]);
                    mended += isCp932LeadByte(trail) ? "\x88\x9F" : trail < 0x80 ? "\x95\x5C" : "\x82\xA0";
                }
            }
            return walked;
        };
        const struct {
            unsigned first, last, weight;
            bool leads;
        } classes[] = {{0x81, 0x9F, 3, true},  {0xE0, 0xFC, 2, true},  {0xA1, 0xDF, 2, false},
                       {0x40, 0x7E, 2, false}, {0x80, 0x80, 1, false}, {0xA0, 0xA0, 1, false},
                       {0xFD, 0xFF, 1, false}, {0x00, 0x3F, 1, false}, {0x7F, 0x7F, 1, false}};
        std::vector<unsigned> weights;
        for (const auto& c : classes) weights.push_back(c.weight);
        std::discrete_distribution<std::size_t> pickClass(weights.begin(), weights.end());
        std::mt19937 random(9320);
        std::string bytes;
        std::string mended;
        for (int round = 0; round < 50000; ++round) {
            const auto length = std::uniform_int_distribution<std::size_t>(0, 300)(random);
            bytes.clear();
            while (bytes.size() < length) {
                const auto& c = classes[pickClass(random)];
                const int longest = c.leads && random() % 4 == 0 ? 70 : 4;
                for (auto run = std::uniform_int_distribution<int>(1, longest)(random);
                     run > 0 && bytes.size() < length; --run)
                    bytes +=
                        static_cast<char>(std::uniform_int_distribution<unsigned>(c.first, c.last)(random));
            }
            const Walked walked = walk(bytes, mended);
            ASSERT_EQ(keepsBeforeATrail(roundTrip, bytes), walked.each) << testing::PrintToString(bytes);
            ASSERT_EQ(keepsBeforeATrail(roundTrip, mended), !walked.cutOff) << testing::PrintToString(mended);
            // Put right but the last character that is not kept: not kept.
            std::string allButLast = mended;
            if (!walked.each) allButLast.replace(walked.lastNotKept, 2, bytes, walked.lastNotKept, 2);
            ASSERT_EQ(keepsBeforeATrail(roundTrip, allButLast), walked.each)
                << testing::PrintToString(allButLast);
        }
    }
}

// Where bytes cut anywhere end with a whole character: a byte that is a
// trail byte and ASCII too ("\" 5C, "|" 7C) or half-width katakana (A1 to
// DF) after a lead byte belongs to it, and a lead byte last waits for its
// trail.  The start and the rest decode to the text of the whole.
TEST(Cp932Boundary, WholeCharacterLength) {
    const auto codec = makeCp932Codec();
    const struct {
        std::string bytes;
        std::size_t whole;
    } cases[] = {
        {"", 0},
        {"tel,090\\|", 9},    // ASCII, 5C and 7C alone
        {"a\x82", 1},         // a lead byte last
        {"\x95\x5C", 2},      // 表: its trail byte is "\"
        {"\x95\x5C\x95", 2},  // and a lead byte after it
        {"\x83\x7C\x83", 2},  // ポ: its trail byte is "|"
        {"\xB1\xDD", 2},      // ｱﾝ: single bytes
        {"\xB1\xDD\x82", 2},  // and a lead byte after them
        {"\xB1\x82", 1},      // ｱ, then a lead byte: not a pair
        {"\x82\xB1", 2},      // こ: its trail byte is ｱ
        {"\x82\xB1\x82", 2},  // and a lead byte after it
        {"\x95\x95", 2},      // 封: its trail byte looks like a lead byte
        {"\x95\x95\x95", 2},  // 封 (95 95), then a lead byte: not 封 shifted by one
        {"\x81\x30\x81", 2},  // a lead byte and a byte below 40 go together
        {"\x82\xA0\x0A\x95\x5C", 5},
        {"\x82\xA0\x0A\x95\x5C\x81", 5},
    };
    for (const auto& c : cases) {
        const std::size_t whole = wholeCp932Length(c.bytes);
        EXPECT_EQ(whole, c.whole) << testing::PrintToString(c.bytes);
        std::u16string all;
        std::u16string parted;
        codec->decode(c.bytes, all);
        codec->decode(std::string_view(c.bytes).substr(0, whole), parted);
        codec->decode(std::string_view(c.bytes).substr(whole), parted);
        EXPECT_EQ(parted, all) << testing::PrintToString(c.bytes);
    }
}

TEST(Cp932Boundary, LeadAndTrailBytes) {
    const struct {
        unsigned char byte;
        bool lead;
        bool trail;
        bool ends;
    } cases[] = {
        {0x0A, false, false, true}, {0x3F, false, false, true}, {0x40, false, true, false},
        {0x5C, false, true, false}, {0x7C, false, true, false}, {0x7F, false, false, false},
        {0x80, false, true, false}, {0x81, true, true, false},  {0x9F, true, true, false},
        {0xA0, false, true, false}, {0xA1, false, true, false}, {0xDF, false, true, false},
        {0xE0, true, true, false},  {0xFC, true, true, false},  {0xFD, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isCp932LeadByte(c.byte), c.lead) << int{c.byte};
        EXPECT_EQ(isCp932TrailByte(c.byte), c.trail) << int{c.byte};
        EXPECT_EQ(endsCp932Character(c.byte), c.ends) << int{c.byte};
    }
}

TEST(Cp932Codec, EveryCaptionSurvivesARoundTrip) {
    auto codec = makeCp932Codec();
    for (std::size_t i = 0; i < classify::kCaptionCount; ++i) {
        const auto text = classify::captionText(static_cast<classify::Code>(i));
        std::string bytes;
        ASSERT_FALSE(codec->encode(text, bytes).has_value()) << i;
        std::u16string back;
        codec->decode(bytes, back);
        EXPECT_EQ(back, text) << i;
    }
}

}  // namespace
}  // namespace numvora::textio
