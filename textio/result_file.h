// Writing a result list: every line followed by CR LF, in code page 932,
// written atomically wherever the file system allows it (atomic_write.h).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "textio/atomic_write.h"
#include "textio/text_codec.h"

namespace numvora::textio {

// The bytes of a saved result list: each line, CR LF, code page 932.  A
// character that code page 932 cannot hold is a failure naming it.
WriteOutcome encodeResultLines(std::span<const std::u16string> lines, Cp932Codec& codec, std::string& out);

// Characters that a result list's bytes hold as "?" because code page 932
// cannot hold them (a broken byte of the dropped file, read as U+FFFD, or a
// character of a UTF-8 or UTF-16 file).
struct ReplacedCharacters {
    std::size_t count = 0;
    std::string first;       // UTF-8, plain words naming the first one and its line
    std::size_t line = 0;    // of the first one, counted from 1
    char32_t character = 0;  // the first one
};

// As encodeResultLines, but each such character is written as "?", so that
// the list can always be saved; the caller says so to the user.
ReplacedCharacters encodeResultLinesReplacing(std::span<const std::u16string> lines, Cp932Codec& codec,
                                              std::string& out);

WriteOutcome saveResultLines(const std::filesystem::path& target, std::span<const std::u16string> lines,
                             Cp932Codec& codec);

}  // namespace numvora::textio
