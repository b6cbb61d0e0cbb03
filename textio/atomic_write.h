// Writing a whole file so that a failed write leaves the file that was there
// as it was, wherever the file system allows it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace numvora::textio {

struct WriteOutcome {
    bool ok = false;
    std::string reason;  // UTF-8, plain words, when !ok: the system's own where it has them
    // Why, when !ok: an errno value (generic category) on Linux, a Win32
    // error (system category) on Windows, one of the save's own refusals
    // (textio/save_refusal.h), or reservedByWindowsError() for a name that
    // Windows keeps for a device; empty when no call failed.
    std::error_code error;
    // The old bytes of an earlier in-place save of this file that did not
    // finish (the program was killed, the power cut), found beside it and
    // left there for the user; empty when there was none.
    std::filesystem::path earlierCopy{};
};

// Writes bytes over target so that a failure leaves target as it was.
//
// A plain file is replaced: the bytes go to a temporary file in the
// target's folder, open to no one but the writer (on Linux unnamed until it
// is whole, where the file system allows it), which is given the old file's
// owner, permissions, ACL and extended attributes (on Windows: ReplaceFileW
// keeps its ACL, attributes and creation time) and then renamed over it.
// A symbolic link stays a link: the file it leads to (through any chain of
// links) is the one saved, but only where the system would follow the link
// for this user with its guard for shared folders on: a link in a folder
// that everyone may write and that is sticky (/tmp) is followed only when
// it belongs to the saving user or to the folder's owner, else the save
// refuses (SaveRefusal::LinkPlantedByAnotherUser) and changes nothing.
// Temporary files of this kind older than a day that the user owns, left in
// the folder by a save that was killed, are removed.
//
// Where replacing would change what the file is, it is written in place
// instead: a FIFO or a device, a file with more than one hard link, a file
// whose folder takes no new file, or whose owner, ACL or attributes a new
// file could not keep.  Written in place, a plain file is locked against
// other saves for the whole write (a second save waits a little, then
// gives up: SaveRefusal::HeldByAnotherSave), first given room for the new
// bytes, and its old bytes are kept aside in memory, so that a failed write
// puts them back, and on disk beside it (synced) where the folder takes
// the copy, so that a crash halfway leaves them there; the copy is removed
// once the new bytes are on disk.  A copy that an unfinished save left is
// kept and named in earlierCopy.
//
// A file that the writer may not write is not replaced ("Permission
// denied"), as a shell's >> would refuse it.  Every failure is reported, and
// the temporary file removed.
WriteOutcome writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The copies of old lists that saves written in place left in folder when
// they did not finish (the program killed, the power cut), the user's own,
// by name; empty when there are none or the folder cannot be read.
std::vector<std::filesystem::path> unfinishedSaveCopiesIn(const std::filesystem::path& folder);

}  // namespace numvora::textio
