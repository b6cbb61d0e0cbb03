// Texts as the program holds them (UTF-16, line breaks as CR LF) turned into
// the toolkit's texts for showing.
#pragma once

#include <string_view>

#include <QString>

namespace numvora::ui {

inline QString toQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A label or a message box shows a lone line feed as the break and a
// carriage return as a stray glyph: each CR LF becomes one line feed.
inline QString withLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

}  // namespace numvora::ui
