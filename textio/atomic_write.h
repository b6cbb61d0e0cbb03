// Writing a whole file so that a failed write leaves the file that was there
// as it was, wherever the file system allows it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace numvora::textio {

struct WriteOutcome {
    bool ok = false;
    std::string reason;  // UTF-8, plain words, when !ok
};

// Writes bytes to a temporary file in the target's folder, then renames it
// over the target, keeping the replaced file's permissions and owner.  A
// symbolic link stays a link: the file it leads to (through any chain of
// links) is the one replaced.  Where no new file can be made in the folder
// (no right to write there), or the new file could not be given the old
// one's owner, an existing writable file is written in place instead, which
// a failure leaves cut short.  Every failure is reported, and the temporary
// file removed.
WriteOutcome writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace numvora::textio
