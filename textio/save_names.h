// The names a save gives the files it makes beside the target: short and
// of fixed length, so that any name the folder takes leaves room for them,
// and of one kind, so that a later save or the program's start finds what
// a save that did not finish left behind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace numvora::textio {

namespace save_names {
inline constexpr std::string_view kPrefix = ".numvora-";
inline constexpr std::string_view kTemporarySuffix = ".tmp";  // a new list being written
inline constexpr std::string_view kCopySuffix = ".old";       // a list's old bytes, kept aside

inline bool hasHexDigits(std::string_view name, std::size_t digits, std::string_view suffix) {
    if (name.size() != kPrefix.size() + digits + suffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view hex = name.substr(kPrefix.size(), digits);
    return std::all_of(hex.begin(), hex.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
}  // namespace save_names

// ".numvora-0123abcd.tmp": a temporary file, named from a random salt.
inline std::string temporaryName(std::uint32_t salt) {
    char name[32];
    std::snprintf(name, sizeof name, ".numvora-%08x.tmp", static_cast<unsigned>(salt));
    return name;
}

inline bool isTemporaryName(std::string_view name) {
    return save_names::hasHexDigits(name, 8, save_names::kTemporarySuffix);
}

// ".numvora-00000000000abcde.old": the old bytes of the file whose number
// (inode, or Windows' file index) is given, which a write in place keeps.
inline std::string keptCopyName(std::uint64_t fileNumber) {
    char name[48];
    std::snprintf(name, sizeof name, ".numvora-%016llx.old", static_cast<unsigned long long>(fileNumber));
    return name;
}

inline bool isKeptCopyName(std::string_view name) {
    return save_names::hasHexDigits(name, 16, save_names::kCopySuffix);
}

}  // namespace numvora::textio
