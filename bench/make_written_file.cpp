// Writes the file of numbers that the lenient benchmark (run-lenient-bench)
// checks with and without --lenient: numbers of all four ranges written as
// lists write them (bare, hyphens, blanks, parentheses, full width, the
// prolonged sound mark as a dash, dots, slashes, +81, 81, 0081, 010 81,
// +81 (0)), with a few malformed lines among them; code page 932, lines
// ended by CR LF.  The same file every time.
//
//   numvora-bench-make-written-file OUT [LINES]     (LINES defaults to 1000000)
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "bench/number_file_main.h"
#include "classify/written_number.h"
#include "textio/text_codec.h"

namespace {

std::u16string fullWidth(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        out += (c >= u'0' && c <= u'9') ? static_cast<char16_t>(u'\uFF10' + (c - u'0')) : c;
    }
    return out;
}

std::u16string writtenForm(const std::u16string& bare, unsigned form) {
    const std::u16string head = bare.substr(0, 3), middle = bare.substr(3, 4), tail = bare.substr(7);
    const std::u16string code = bare.substr(1, 2);  // 90 of 090
    const auto grouped = [&](std::u16string_view s) {
        return head + std::u16string(s) + middle + std::u16string(s) + tail;
    };
    switch (form) {
        case 0: return bare;
        case 1: return grouped(u"-");
        case 2: return grouped(u" ");
        case 3: return u"(" + head + u")" + middle + u"-" + tail;
        case 4: return fullWidth(grouped(u"\uFF0D"));
        case 5: return grouped(u"\u30FC");
        case 6: return u"+81 " + code + u"-" + middle + u"-" + tail;
        case 7: return u"+81" + bare.substr(1);
        case 8: return u"81-" + code + u"-" + middle + u"-" + tail;
        case 9: return u"0081-" + code + u"-" + middle + u"-" + tail;
        case 10: return u"010 81 " + code + u" " + middle + u" " + tail;
        case 11: return u"+81 (0)" + code + u"-" + middle + u"-" + tail;
        case 12: return grouped(u".");
        case 13: return grouped(u"/");
        case 14: return fullWidth(bare);
        default: return grouped(u"\u3000");
    }
}

class WrittenLines {
public:
    std::optional<std::string> next(std::mt19937& random) {
        static constexpr const char16_t* kHeads[] = {u"090", u"080", u"070", u"020"};
        std::u16string bare = kHeads[random() % 4];
        for (int i = 0; i < 8; ++i) bare += static_cast<char16_t>(u'0' + random() % 10);
        std::u16string line;
        const unsigned pick = random() % 50;
        if (pick == 0) {
            line = writtenForm(bare, 1).substr(1);  // a digit short
        } else if (pick == 1) {
            line.clear();  // an empty line
        } else {
            line = writtenForm(bare, pick % 16);
            // Every written form must read as its number, or the file
            // would measure something else.
            numvora::classify::readWrittenNumber(line, read_);
            if (read_ != bare) {
                std::cerr << "a written form does not read as its number\n";
                return std::nullopt;
            }
        }
        std::string bytes;
        if (codec_->encode(line, bytes)) return std::nullopt;
        return bytes;
    }

private:
    std::unique_ptr<numvora::textio::Cp932Codec> codec_ = numvora::textio::makeCp932Codec();
    std::u16string read_;
};

}  // namespace

int main(int argc, char** argv) {
    WrittenLines lines;
    return numvora::bench::writeNumberFile(argc, argv, "numvora-bench-make-written-file", 81,
                                           [&](std::mt19937& random) { return lines.next(random); });
}
