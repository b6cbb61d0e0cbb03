// Writing a whole file so that a failed write leaves the file that was there
// as it was, wherever the file system allows it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace numvora::textio {

struct WriteOutcome {
    bool ok = false;
    std::string reason;  // UTF-8, plain words, when !ok: the system's own where it has them
    // Why, when !ok: an errno value (generic category) on Linux, a Win32
    // error (system category) on Windows, or reservedByWindowsError() for a
    // name that Windows keeps for a device; empty when no call failed.
    std::error_code error;
};

// Writes bytes over target so that a failure leaves target as it was.
//
// A plain file is replaced: the bytes go to a temporary file in the
// target's folder, which is given the old file's owner, permissions, ACL and
// extended attributes (on Windows: ReplaceFileW keeps its ACL, attributes
// and creation time) and then renamed over it.  A symbolic link stays a
// link: the file it leads to (through any chain of links) is the one saved.
//
// Where replacing would change what the file is, it is written in place
// instead: a FIFO or a device, a file with more than one hard link, a file
// whose folder takes no new file, or whose owner, ACL or attributes a new
// file could not keep.  Written in place, a plain file is first given room
// for the new bytes and its old bytes are kept aside, so that a failed write
// puts them back.
//
// A file that the writer may not write is not replaced ("Permission
// denied"), as a shell's >> would refuse it.  Every failure is reported, and
// the temporary file removed.
WriteOutcome writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace numvora::textio
