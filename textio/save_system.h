// The calls a save makes to the system, one implementation for each system
// (atomic_write_posix.cpp, atomic_write_win32.cpp): atomic_write.cpp makes
// every save out of them, so that what a save does, and in which order, is
// written once.  Names in a folder are single names (no folder in them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "textio/atomic_write.h"

namespace numvora::textio::save_system {

// How one try of something that someone else may hold ended: Again when
// the name was taken or the file held (or, for an unnamed file, when the
// system makes none), so that another name, a little later or another way
// may do.
enum class Attempt { Done, Again, Failed };

// What a save finds under a name: Unknown when the system could not say
// (lastFailure tells why); Other is a FIFO or a device.
enum class Found { Nothing, PlainFile, Folder, Link, Other, Unknown };

// Who may open a new file: the writer alone (a file that replaces another,
// or a copy kept aside), or anyone the user's defaults let (a new list).
enum class Access { WriterOnly, AsAnyNewFile };

// The failure that code names, in its own words.
WriteOutcome failureOf(std::error_code code);

// The failure of the system call that just failed, in the system's words
// where it has them, else fallback's.
WriteOutcome lastFailure(const char* fallback);

// Whether the call that just failed was refused for want of a right.
bool lastCallWasRefused();

// The name as UTF-8, for the words of a failure.
std::string utf8Name(const std::filesystem::path& path);

// Tries fresh temporary names (save_names.h) until one is Done or Failed,
// or a few have been taken; false with lastFailure's reason unless Done.
bool underFreshName(const std::function<Attempt(const std::string& name)>& attempt);

// Tries again, a little later each time, while another save holds the
// file, for a couple of seconds; false when it stays held.
bool whileHeld(const std::function<Attempt()>& attempt);

// The file a save onto target writes, by a name that the system takes as
// it stands (every link on the way followed as the system follows it), or
// nullopt with the reason in refusal.
std::optional<std::filesystem::path> fileSavedFor(const std::filesystem::path& target, WriteOutcome& refusal);

// An open file of a save; each call false (lastFailure says why) when it
// failed.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    virtual ~File() = default;
    // Every byte, from the file's start.
    virtual bool writeFromStart(std::string_view bytes) = 0;
    virtual bool cutTo(std::uint64_t size) = 0;
    // Onto the disk.
    virtual bool sync() = 0;
    // Closes now, so that a failure to close is seen.
    virtual bool close() = 0;
};

// A file written in place, open and held against other saves.
class FileInPlace : public File {
public:
    // False for a file that may be written but not read: it has no old
    // bytes to lend.
    virtual bool readable() const = 0;
    // The whole file; nullopt when a read fails.
    virtual std::optional<std::string> readAll() = 0;
    virtual std::uint64_t size() = 0;
    // The number that names the file on its volume (inode, file index),
    // which a write in place keeps; nullopt when it cannot be read.
    virtual std::optional<std::uint64_t> number() = 0;
    // Room on disk for size bytes; false only when there is none (a system
    // that reserves nothing has room).
    virtual bool reserve(std::uint64_t size) = 0;
    // Gives back room reserved from one size up to another.
    virtual void giveBack(std::uint64_t from, std::uint64_t to) = 0;
};

// A new file beside the target, open to the writer, removed unless it
// takes a name.
class NewFile : public File {
public:
    // Gives the new file what the file there under name is besides its
    // bytes (its owner, permissions, ACL and attributes; on Windows its
    // creation time); false when it would not be what the old one was.
    virtual bool takeOver(const std::filesystem::path& name) = 0;
    // Gives a copy kept aside the owner of the file it is a copy of; best
    // effort.
    virtual void giveOwnerOf(FileInPlace& file) = 0;
    // Gives the whole, synced file the name, over the file there when
    // replacing (keeping what the system keeps of it).
    virtual bool takeName(const std::filesystem::path& name, bool replacing) = 0;
};

// The folder of the file a save writes, open for the whole save.
class Folder {
public:
    enum class Opened { Yes, Missing, NotAFolder, Failed };
    // The folder, or nullptr with why (lastFailure tells more when Failed).
    static std::unique_ptr<Folder> open(const std::filesystem::path& path, Opened& why);

    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    virtual ~Folder() = default;

    virtual const std::filesystem::path& path() const = 0;
    virtual Found find(const std::filesystem::path& name) = 0;
    // Whether the user may write the file there, whatever the folder allows.
    virtual bool mayWrite(const std::filesystem::path& name) = 0;
    // The names of the file (hard links); 1 where that cannot be read.
    virtual std::uint64_t linkCount(const std::filesystem::path& name) = 0;
    // A plain file's whole bytes; nullopt when it cannot be read.
    virtual std::optional<std::string> read(const std::filesystem::path& name) = 0;
    virtual void remove(const std::filesystem::path& name) = 0;
    // Makes new names lasting; best effort.
    virtual void flush() = 0;
    // Removes the temporary files that saves killed halfway left here.
    virtual void removeLeftovers() = 0;
    // Writes a FIFO or a device, which takes the bytes as they come.
    virtual WriteOutcome writeOther(const std::filesystem::path& name, std::string_view bytes) = 0;
    // The file there, open for a write in place and held against other
    // saves; nullptr with the reason in failure.
    virtual std::unique_ptr<FileInPlace> openInPlace(const std::filesystem::path& name,
                                                     WriteOutcome& failure) = 0;
    // A new file without a name, where the system makes one (Again where
    // it does not).
    virtual Attempt createUnnamed(Access access, std::unique_ptr<NewFile>& made) = 0;
    // A new file under name, which Again says someone holds.
    virtual Attempt createNamed(const std::string& name, Access access, std::unique_ptr<NewFile>& made) = 0;
};

// Whether an entry of a folder is a plain file of the user's own.
bool isOwnPlainFile(const std::filesystem::directory_entry& entry);

}  // namespace numvora::textio::save_system
