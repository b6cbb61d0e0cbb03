#include "textio/reserved_names.h"

#include <algorithm>
#include <array>
#include <string>

namespace numvora::textio {
namespace {

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool sameLetters(std::u16string_view name, std::u16string_view reserved) {
    return name.size() == reserved.size() && std::equal(name.begin(), name.end(), reserved.begin(),
                                                        [](char16_t a, char16_t b) { return upper(a) == b; });
}

// Windows takes the superscripts of ISO 8859-1 for digits in COM and LPT.
bool isPortDigit(char16_t c) {
    return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

class ReservedNameCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "numvora.reserved-name"; }
    std::string message(int /*value*/) const override {
        return "the name is reserved by Windows for a device";
    }
};

}  // namespace

bool isReservedByWindows(std::u16string_view fileName) {
    std::u16string_view name = fileName;
    // Windows drops the dots and blanks that end a name.
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
    // The extension does not count, nor the blanks before it; a stream's name
    // after a colon neither.
    name = name.substr(0, std::min(name.find(u'.'), name.find(u':')));
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);

    constexpr std::array<std::u16string_view, 4> kDevices{u"CON", u"PRN", u"AUX", u"NUL"};
    if (std::any_of(kDevices.begin(), kDevices.end(),
                    [&](std::u16string_view d) { return sameLetters(name, d); }))
        return true;
    return name.size() == 4 &&
           (sameLetters(name.substr(0, 3), u"COM") || sameLetters(name.substr(0, 3), u"LPT")) &&
           isPortDigit(name[3]);
}

std::error_code reservedByWindowsError() {
    static const ReservedNameCategory category;
    return {1, category};
}

}  // namespace numvora::textio
