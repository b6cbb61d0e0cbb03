// Writes how this build's code page 932 codec treats every input that can
// differ between platforms: every one- and two-byte sequence and a set of
// three-byte ones (decoding), and every character of the Basic Multilingual
// Plane between two ASCII letters plus a few surrogate cases (encoding).  The
// Linux and Windows builds must write identical tables.
//
// Usage: numvora-codec-table OUTPUT_FILE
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
    table += encodeLine(*codec, u"x\U0001F600y");
    table += encodeLine(*codec, std::u16string{u'a', char16_t{0xD800}, u'b'});
    table += encodeLine(*codec, std::u16string{u'a', char16_t{0xDC00}, u'b'});

    std::ofstream out(argv[1], std::ios::binary);
    out << table;
    out.close();
    if (!out) {
        std::cerr << "numvora-codec-table: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
