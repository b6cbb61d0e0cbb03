// The answer captions, character for character, with their odd forms kept:
// full-width and ASCII brackets mixed, "J-PNONE", the unclosed "KDDI（九州セルラー",
// blanks present or missing between company and region.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "classify/caption_code.h"

namespace numvora::classify {

// Turns a Code into its caption by plain indexing: the code's numeric value is the row number in
// one constant table, with no search. Each row repeats its code beside the text, which lets a
// compile-time check prove that table and enum agree before captionText relies on it. A new code
// therefore needs its row at the same place in the table.
struct CaptionRow {
    Code code;
    std::u16string_view text;
};

namespace detail {
using enum Code;
// clang-format off
inline constexpr std::array<CaptionRow, kCaptionCount> kCaptionRows{{
    {NA, u"該当ナシ"},
    {DHKD, u"NTT docomo 北海道"},
    {DTHK, u"NTT docomo 東北"},
    {DCHO, u"NTT docomo 中央"},
    {DTKI, u"NTT docomo 東海"},
    {DHKR, u"NTT docomo 北陸"},
    {DHKR2, u"NTT docomo北陸"},
    {DKNS, u"NTT docomo 関西"},
    {DCGK, u"NTT docomo 中国"},
    {DSKK, u"NTT docomo 四国"},
    {DKYS, u"NTT docomo 九州"},
    {K, u"KDDI"},
    {KHKD, u"KDDI（北海道セルラー）"},
    {KTHK, u"KDDI（東北セルラー）"},
    {KHKR, u"KDDI（北陸セルラー）"},
    {KKNS, u"KDDI（関西セルラー）"},
    {KCGK, u"KDDI（中国セルラー）"},
    {KCGK2, u"KDDI(中国セルラー)"},
    {KSKK, u"KDDI（四国セルラー）"},
    {KKYS, u"KDDI（九州セルラー）"},
    {KKYS2, u"KDDI（九州セルラー"},
    {KOKN, u"沖縄セルラー"},
    {TTKY, u"ツーカーセルラー 東京"},
    {TTKI, u"ツーカーセルラー 東海"},
    {TTKI2, u"ツーカーセルラー東海"},
    {TKNS, u"ツーカーホン 関西"},
    {TKNS2, u"ツーカーホン関西"},
    {TKNS3, u"ツーカー 関西"},
    {J, u"J-PHONE"},
    {JE, u"J-PHONE 東日本"},
    {JW, u"J-PHONE 西日本"},
    {JW2, u"J-PHONE西日本"},
    {JW3, u"J-Phone 西日本"},
    {JTKI, u"J-PHONE 東海"},
    {JKNS, u"J-PHONE 関西"},
    {JDHKD, u"J-PHONE 東日本（デジタルツーカー北海道）"},
    {JDTHK, u"J-PHONE 東日本（デジタルツーカー東北）"},
    {JDTKI, u"J-PHONE 東日本（デジタルツーカー東海）"},
    {JDHKR, u"J-PHONE 西日本（デジタルツーカー北陸）"},
    {JDCGK, u"J-PHONE 西日本（デジタルツーカー中国）"},
    {JDSKK, u"J-PHONE 西日本（デジタルツーカー四国）"},
    {JDKYS, u"J-PHONE 西日本（デジタルツーカー九州）"},
    {JJHKD, u"J-PHONE 東日本（J-PHONE 北海道）"},
    {JJHKD2, u"J-PHONE東日本（J-PHONE 北海道）"},
    {JJTHK, u"J-PHONE東日本（J-PHONE 東北）"},
    {JJTHK2, u"J-PHONE西日本（J-PHONE 東北）"},
    {JJTKY, u"J-PHONE 東日本（J-PHONE 東京）"},
    {JJTKY2, u"J-PHONE東日本（J-PHONE 東京）"},
    {JJTKY3, u"J-PNONE 東日本（J-PHONE 東京）"},
    {JJTKI, u"J-PHONE 東日本（J-PHONE 東海）"},
    {JJTKI2, u"J-PHONE西日本（J-PHONE 東海）"},
    {JJHKR, u"J-PHONE 西日本（J-PHONE 北陸）"},
    {JJHKR2, u"J-PHONE西日本（J-PHONE 北陸）"},
    {JJKNS, u"J-PHONE 西日本（J-PHONE 関西）"},
    {JJKNS2, u"J-PHONE西日本（J-PHONE 関西）"},
    {JJCGK, u"J-PHONE 西日本（J-PHONE 中国）"},
    {JJCGK2, u"J-PHONE西日本（J-PHONE 中国）"},
    {JJSKK, u"J-PHONE 西日本（J-PHONE 四国）"},
    {JJSKK2, u"J-PHONE西日本（J-PHONE 四国）"},
    {JJKYS, u"J-PHONE 西日本（J-PHONE 九州）"},
    {JJKYS2, u"J-PHONE西日本（J-PHONE 九州）"},
    {PHKD, u"DDIポケット（北海道）"},
    {PTHK, u"DDIポケット（東北）"},
    {PTKY, u"DDIポケット（東京）"},
    {PTKI, u"DDIポケット（東海）"},
    {PHKR, u"DDIポケット（北陸）"},
    {PKNS, u"DDIポケット（関西）"},
    {PCGK, u"DDIポケット（中国）"},
    {PSKK, u"DDIポケット（四国）"},
    {PKYS, u"DDIポケット（九州）"},
    {AHKD, u"ASTEL北海道"},
    {ATHK, u"ASTEL東北"},
    {ATKY, u"東京通信ネットワーク（ASTEL東京）"},
    {ACBU, u"ASTEL中部"},
    {AHKR, u"ASTEL北陸"},
    {AKNS, u"ケイオプティ･コム（ASTEL関西）"},
    {ACGK, u"ASTEL中国"},
    {ASKK, u"ASTEL四国"},
    {AKYS, u"ASTEL九州"},
    {AOKN, u"ASTEL沖縄"},
    {BTKY, u"東京ウェブリンク" u"\r\n" u"(東京、神奈川、千葉、埼玉)"},
    {BOKN, u"沖縄テレメッセージ"},}};
// clang-format on

consteval bool rowsInCodeOrder() {
    // Rows left out at the end are caught too: the array fills them with code 0, which is NA and
    // matches only row 0.
    for (std::size_t i = 0; i < kCaptionRows.size(); ++i) {
        // With the rows of DHKD and DTHK swapped, row 1 would hold the value 2, and the check
        // fails.
        if (static_cast<std::size_t>(kCaptionRows[i].code) != i) return false;
    }
    return true;
}
// Stops the build when a row is misplaced, which would otherwise shift captions silently. It
// compares codes only: a wrong text beside the right code passes.
static_assert(rowsInCodeOrder(), "caption rows must follow the order of Code");
}  // namespace detail

// The view points into a string literal, so it stays valid for the whole run. The index is not
// checked, so code must be one of the table's values, not an arbitrary number cast to Code. The
// text of BTKY holds a CR LF, so a caption can span two lines.
constexpr std::u16string_view captionText(Code code) {
    return detail::kCaptionRows[static_cast<std::size_t>(code)].text;
}

}  // namespace numvora::classify
