// The windows' font: the designed "ＭＳ Ｐゴシック" first, then a Japanese font
// that Linux has, so that Japanese text never falls to a Latin font's empty
// boxes.  (fontconfig alone, asked for a family it lacks, picks a Latin one.)
#pragma once

#include <QFont>
#include <QGuiApplication>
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

// Message boxes and dialogs take the application's font.  On Linux that
// becomes the windows' Japanese font, whose digits and commas are
// proportional ("090, 080, 070, 020で…"), in place of a fixed-pitch fallback;
// Windows keeps its system message font.
inline void useJapaneseFontForDialogs() {
#ifndef Q_OS_WIN
    QGuiApplication::setFont(japaneseFont(9.0));
#endif
}

}  // namespace numvora::ui
