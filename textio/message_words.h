// Plain words for messages: the reason for a failed system call, the name
// of a character.
#pragma once

#include <string>

namespace numvora::textio {

// The platform's words for an errno value, or fallback when there is none.
std::string errnoReason(int error, const char* fallback);

// "U+3042", "U+1F600".
std::string codePointName(char32_t c);

}  // namespace numvora::textio
