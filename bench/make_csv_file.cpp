// Writes the CSV file that the CSV benchmark (run-csv-bench) checks: a
// header and records of 8 fields shaped like a contacts export from a
// spreadsheet, in code page 932 with CR LF: names, kana in half width, the
// mobile number (column 携帯電話: bare, with hyphens, now and then empty or
// malformed), mail, postcode, an address (quoted, a quarter of them with a
// line break inside) and a note (a few with commas or quotes).  The same
// file every time.
//
//   numvora-bench-make-csv-file OUT [RECORDS]     (RECORDS defaults to 1000000)
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "bench/number_file_main.h"
#include "textio/text_codec.h"

namespace {

class Records {
public:
    std::optional<std::string> next(std::mt19937& random) {
        static constexpr const char16_t* kSurnames[] = {u"山田", u"鈴木", u"佐藤", u"高橋", u"田中", u"渡辺"};
        static constexpr const char16_t* kNames[] = {u"太郎", u"花子", u"一郎", u"美咲", u"健", u"陽菜"};
        static constexpr const char16_t* kKana[] = {u"ﾔﾏﾀﾞ ﾀﾛｳ", u"ｽｽﾞｷ ﾊﾅｺ", u"ｻﾄｳ ｲﾁﾛｳ", u"ﾀﾅｶ ｹﾝ"};
        static constexpr const char16_t* kTowns[] = {u"東京都千代田区丸の内1-1", u"大阪府大阪市北区梅田2-4-9",
                                                     u"北海道札幌市中央区北1条西2",
                                                     u"福岡県福岡市博多区3-2-1"};
        static constexpr const char16_t* kNotes[] = {
            u"", u"", u"", u"要連絡", u"夕方以降, 不在がち", u"\"至急\"と伝言"};
        std::u16string record;
        if (!headerWritten_) {
            headerWritten_ = true;
            record = u"姓,名,フリガナ,携帯電話,電子メール,郵便番号,住所,メモ";
        } else {
            static constexpr const char16_t* kHeads[] = {u"090", u"080", u"070", u"020"};
            std::u16string number = kHeads[random() % 4];
            for (int i = 0; i < 8; ++i) number += static_cast<char16_t>(u'0' + random() % 10);
            switch (random() % 20) {
                case 0: number.clear(); break;
                case 1: number.pop_back(); break;
                case 2:
                case 3:
                case 4:
                    number = number.substr(0, 3) + u"-" + number.substr(3, 4) + u"-" + number.substr(7);
                    break;
                default: break;
            }
            const std::u16string mail = u"user" + decimal(random() % 100000) + u"@example.jp";
            const std::u16string postcode =
                decimal(100 + random() % 900) + u"-" + decimal(1000 + random() % 9000);
            std::u16string address = kTowns[random() % 4];
            if (random() % 4 == 0) address += u"\r\nサンプルビル 3F";
            std::u16string note = kNotes[random() % 6];
            if (note.find_first_of(u",\"") != std::u16string::npos) {
                std::u16string quoted = u"\"";
                for (const char16_t c : note) quoted.append(c == u'"' ? u"\"\"" : std::u16string(1, c));
                note = quoted + u"\"";
            }
            record.append(kSurnames[random() % 6]).append(u",").append(kNames[random() % 6]).append(u",");
            record.append(kKana[random() % 4])
                .append(u",")
                .append(number)
                .append(u",")
                .append(mail)
                .append(u",");
            record.append(postcode).append(u",\"").append(address).append(u"\",").append(note);
        }
        std::string bytes;
        if (codec_->encode(record, bytes)) return std::nullopt;
        return bytes;
    }

private:
    static std::u16string decimal(unsigned n) {
        const std::string digits = std::to_string(n);
        return {digits.begin(), digits.end()};
    }
    std::unique_ptr<numvora::textio::Cp932Codec> codec_ = numvora::textio::makeCp932Codec();
    bool headerWritten_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    Records records;
    return numvora::bench::writeNumberFile(argc, argv, "numvora-bench-make-csv-file", 16,
                                           [&](std::mt19937& random) { return records.next(random); });
}
