// The command's name, as its messages begin.
#pragma once

#include <string_view>

namespace numvora::cli {

inline constexpr std::string_view kProgram = "numvora-check";

}  // namespace numvora::cli
