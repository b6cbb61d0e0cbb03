// Writes how this build's code page 932 codec treats every input that can
// differ between platforms: every one- and two-byte sequence and a set of
// three-byte ones (decoding), and every character of the Basic Multilingual
// Plane between two ASCII letters plus a few surrogate cases and the
// characters written as code page 932's own forms in runs (encoding), and
// long inputs around the sizes at which a converter may work in pieces.  The
// Linux and Windows builds must write identical tables.
//
// Usage: numvora-codec-table OUTPUT_FILE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "textio/text_codec.h"

namespace {

void appendHex(std::string& line, unsigned value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
    line += buffer;
}

std::string decodeLine(numvora::textio::Cp932Codec& codec, const std::string& bytes) {
    std::string line = "D ";
    for (const char b : bytes) appendHex(line, static_cast<unsigned char>(b), 2);
    line += ':';
    std::u16string text;
    codec.decode(bytes, text);
    for (const char16_t c : text) {
        line += ' ';
        appendHex(line, c, 4);
    }
    return line + '\n';
}

std::string encodeLine(numvora::textio::Cp932Codec& codec, const std::u16string& text) {
    std::string line = "E";
    for (const char16_t c : text) {
        line += ' ';
        appendHex(line, c, 4);
    }
    line += ':';
    std::string bytes;
    if (const auto failure = codec.encode(text, bytes)) {
        line += " fails at ";
        line += std::to_string(failure->position);
        line += " on U+";
        appendHex(line, static_cast<unsigned>(failure->character), 4);
    } else {
        line += ' ';
        for (const char b : bytes) appendHex(line, static_cast<unsigned char>(b), 2);
    }
    return line + '\n';
}

// Long inputs, summarised by length and hash: a converter that works in
// pieces must not lose or split a character where one piece ends.
std::string digest(const std::u16string& text) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char16_t c : text) hash = (hash ^ c) * 1099511628211ULL;
    return std::to_string(text.size()) + " units, hash " + std::to_string(hash);
}

std::string longDecodeLine(numvora::textio::Cp932Codec& codec, const std::string& name,
                           const std::string& bytes) {
    std::u16string text;
    codec.decode(bytes, text);
    return "L " + name + ": " + digest(text) + '\n';
}

std::string longEncodeLine(numvora::textio::Cp932Codec& codec, const std::string& name,
                           const std::u16string& text) {
    std::string bytes;
    const auto failure = codec.encode(text, bytes);
    std::string line = "L " + name + ":";
    if (failure) {
        line += " fails at " + std::to_string(failure->position) + " on U+";
        appendHex(line, static_cast<unsigned>(failure->character), 4);
    } else {
        std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
        for (const char b : bytes) hash = (hash ^ static_cast<unsigned char>(b)) * 1099511628211ULL;
        line += ' ' + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
    }
    return line + '\n';
}

std::string longCases(numvora::textio::Cp932Codec& codec) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    std::string table;
    // Only double-byte characters, so that no byte marks a character's end;
    // one bad byte shifts the pairs after it.
    std::string pairs;
    for (std::size_t i = 0; i < 3 * kMiB / 2; ++i) pairs += "\x82\xa0";
    table += longDecodeLine(codec, "pairs", pairs);
    std::string shifted = pairs;
    shifted[kMiB + 1] = '\x80';
    shifted[2 * kMiB - 1] = '1';
    table += longDecodeLine(codec, "pairs with bad bytes", shifted);
    // Lines of numbers with broken bytes on either side of each MiB.
    std::string lines;
    while (lines.size() < 3 * kMiB) lines += "09012345678\r\n";
    for (const std::size_t at : {kMiB - 1, kMiB, 2 * kMiB - 2, 2 * kMiB + 3}) lines[at] = '\x81';
    table += longDecodeLine(codec, "lines with lone lead bytes", lines);

    std::u16string text(3 * kMiB, u'\u3042');
    table += longEncodeLine(codec, "long text", text);
    // Characters written from code page 932's own forms, on either side of
    // where a converter's pieces may end.
    std::u16string ownForms = text;
    for (const std::size_t at : {std::size_t{0}, kMiB - 1, kMiB, kMiB + 1, 2 * kMiB, 3 * kMiB - 1})
        ownForms[at] = at % 2 == 0 ? u'\u301C' : u'\u2212';
    table += longEncodeLine(codec, "long text with own forms", ownForms);
    ownForms[kMiB + 2] = u'\u00A5';
    table += longEncodeLine(codec, "long text with own forms, unencodable after them", ownForms);
    text[2 * kMiB + 5] = u'\u00e9';
    table += longEncodeLine(codec, "long text, unencodable late", text);
    text[kMiB - 1] = char16_t{0xD83D};
    text[kMiB] = char16_t{0xDE00};
    table += longEncodeLine(codec, "long text, pair across a MiB", text);
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: numvora-codec-table OUTPUT_FILE\n";
        return 2;
    }
    const auto codec = numvora::textio::makeCp932Codec();
    std::string table;
    for (int x = 0; x < 256; ++x) table += decodeLine(*codec, std::string(1, static_cast<char>(x)));
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y)
            table += decodeLine(*codec, {static_cast<char>(x), static_cast<char>(y)});
    }
    // A lead byte followed by bytes of each kind: line ends, ASCII, trail
    // bytes, lead bytes and bytes that are neither.
    for (int x = 0x80; x < 256; ++x) {
        for (const int y : {0x0A, 0x0D, 0x31, 0x40, 0x7F, 0x80, 0x81, 0xA0, 0xE0, 0xFC, 0xFD}) {
            for (const int z : {0x0A, 0x40, 0x82, 0xA0}) {
                table +=
                    decodeLine(*codec, {static_cast<char>(x), static_cast<char>(y), static_cast<char>(z)});
            }
        }
    }
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        table += encodeLine(*codec, std::u16string{u'a', static_cast<char16_t>(c), u'b'});
    }
    // What other systems type where code page 932 has a character of its
    // own, in runs, amid kana, kanji and Windows-only characters, and before
    // a character with no bytes.
    table += encodeLine(*codec, u"\u301C\u2212\u2016\u2014\u00A2\u00A3\u00AC");
    table += encodeLine(*codec,
                        u"\u5C71\u7530\u301C090\u22121234\u2212"
                        "5678\u3042\u2016\u2014\uF8F0\u00A2\u0080\u00A3\u00AC");
    table += encodeLine(*codec, u"\u301C\u00A5\u2212");
    table += encodeLine(*codec, u"\u2212\U0001F600");
    table += encodeLine(*codec, u"x\U0001F600y");
    table += encodeLine(*codec, std::u16string{u'a', char16_t{0xD800}, u'b'});
    table += encodeLine(*codec, std::u16string{u'a', char16_t{0xDC00}, u'b'});
    table += longCases(*codec);

    std::ofstream out(argv[1], std::ios::binary);
    out << table;
    out.close();
    if (!out) {
        std::cerr << "numvora-codec-table: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
