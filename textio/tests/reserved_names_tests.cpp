// The names Windows keeps for its devices, as the save sees them.
#include <gtest/gtest.h>

#include <string>

#include "textio/reserved_names.h"

namespace numvora::textio {
namespace {

// Makes a name printable for a failure message by turning each UTF-16 unit outside ASCII into a
// question mark: COM with a superscript one shows as "COM?".
std::string shown(std::u16string_view name) {
    std::string out;
    for (const char16_t c : name) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// What stands before the first dot decides, in any case: Com1.tar.gz is judged as Com1, and "aux
// .txt" as aux once the blank is gone. A colon after the name does not free it.
TEST(ReservedNames, TheDeviceNamesInAnyCaseWithOrWithoutAnExtension) {
    for (const std::u16string_view name :
         {u"CON", u"PRN", u"AUX", u"NUL", u"COM1", u"COM9", u"LPT1", u"LPT9", u"con", u"Nul", u"aUx", u"Com1",
          u"lpt5", u"nul.txt", u"CON.txt", u"aux.txt.txt", u"Com1.tar.gz", u"PRN.", u"CON.txt.",
          // Windows drops the dots and blanks at the end, and blanks before the extension.
          u"CON ", u"NUL. . ", u"aux .txt", u"LPT3  .txt", u"nul:",
          // ISO 8859-1's superscripts are port digits to Windows.
          u"COM\u00B9", u"lpt\u00B2.txt", u"COM\u00B3"}) {
        EXPECT_TRUE(isReservedByWindows(name)) << shown(name);
    }
}

// A port takes exactly one digit, 1 to 9 or a superscript, so COM0, COM10 and a full-width digit
// are free. A blank or dot in front is not dropped as one at the end is: " CON" is another name,
// and .CON.txt has nothing before its first dot.
TEST(ReservedNames, NamesThatOnlyLookLikeThemAreFree) {
    for (const std::u16string_view name : {u"",
                                           u".",
                                           u"..",
                                           u"carriL.txt",
                                           u"CONS",
                                           u"CONSOLE.txt",
                                           u"ACON",
                                           u" CON",
                                           u"_NUL",
                                           u"NUL_.txt",
                                           u"COM",
                                           u"COM0",
                                           u"LPT0",
                                           u"COM10",
                                           u"LPT10.txt",
                                           u"COMA",
                                           u"COM\u00B9\u00B9",
                                           u"COM\uFF11",
                                           u"\uFF23\uFF2F\uFF2E",
                                           u".nul",
                                           u".CON.txt",
                                           u"txt.CON",
                                           u"CO N",
                                           u"NULL"}) {
        EXPECT_FALSE(isReservedByWindows(name)) << shown(name);
    }
}

TEST(ReservedNames, TheErrorIsItsOwn) {
    const std::error_code error = reservedByWindowsError();
    // Error categories compare by address, so two calls give equal codes only if both refer to the
    // same category object.
    EXPECT_EQ(error, reservedByWindowsError());
    // Equality of error codes needs both value and category to match. Reusing the number with each
    // standard category shows that the category alone sets this error apart.
    EXPECT_NE(error, std::error_code(error.value(), std::system_category()));
    EXPECT_NE(error, std::error_code(error.value(), std::generic_category()));
    EXPECT_NE(error.message().find("reserved"), std::string::npos) << error.message();
}

}  // namespace
}  // namespace numvora::textio
