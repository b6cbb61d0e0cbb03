// The windows' font: the designed "ＭＳ Ｐゴシック" first, then a Japanese font
// that Linux has, so that Japanese text never falls to a Latin font's empty
// boxes.  (fontconfig alone, asked for a family it lacks, picks a Latin one.)
#pragma once

#include <QFont>
#include <QStringList>

namespace numvora::ui {

enum class FontUse { Text, Digits };

// Where numbers are shown in a width designed for the designed font (the
// number box, the result list) the fixed-pitch IPAGothic comes first among
// the Linux fonts: its digits are half-width like the designed font's, while
// IPAPGothic's are a quarter wider and eleven of them would not fit the box.
inline QFont japaneseFont(qreal points, FontUse use = FontUse::Text) {
    QFont font;
    QStringList families{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic")};
    if (use == FontUse::Digits) families << QStringLiteral("IPAGothic");
    families << QStringLiteral("IPAPGothic");
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

}  // namespace numvora::ui
