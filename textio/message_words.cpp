/*
 * Formats an error number or a character as message text; the two functions share no state.
 */
#include "textio/message_words.h"

#include <cstdio>
#include <system_error>

namespace numvora::textio {

std::string errnoReason(int error, const char* fallback) {
    return error != 0 ? std::generic_category().message(error) : std::string(fallback);
}

std::string codePointName(char32_t c) {
    char name[16];
    // Four digits are the minimum, not a limit: 0x41 gives U+0041, and even eight digits fit in
    // name.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace numvora::textio
