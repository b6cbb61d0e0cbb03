// What a save does and in which order, on every system; the calls it
// makes are save_system.h's.
#include "textio/atomic_write.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "textio/save_names.h"
#include "textio/save_system.h"

namespace numvora::textio {

namespace save_system {

WriteOutcome failureOf(std::error_code code) { return WriteOutcome{false, code.message(), code}; }

std::string utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

bool underFreshName(const std::function<Attempt(const std::string& name)>& attempt) {
    constexpr int kNames = 16;
    std::random_device randomSource;
    for (int tries = 0; tries < kNames; ++tries) {
        const Attempt outcome = attempt(temporaryName(randomSource()));
        if (outcome != Attempt::Again) return outcome == Attempt::Done;
    }
    return false;
}

bool whileHeld(const std::function<Attempt()>& attempt) {
    constexpr int kTries = 40;
    constexpr auto kPause = std::chrono::milliseconds(50);
    for (int tries = 1;; ++tries) {
        const Attempt outcome = attempt();
        if (outcome != Attempt::Again) return outcome == Attempt::Done;
        if (tries == kTries) return false;
        std::this_thread::sleep_for(kPause);
    }
}

}  // namespace save_system

namespace {

namespace fs = std::filesystem;
using save_system::Access;
using save_system::Attempt;
using save_system::failureOf;
using save_system::FileInPlace;
using save_system::Folder;
using save_system::Found;
using save_system::lastFailure;
using save_system::NewFile;
using save_system::utf8Name;

WriteOutcome success() { return WriteOutcome{true, {}, {}}; }

WriteOutcome failure(std::errc error) { return failureOf(std::make_error_code(error)); }

// A new file in the folder: unnamed where the system makes such files, so
// that a save killed while writing leaves nothing; else under a short
// fresh name.  nullptr when none can be made (lastFailure says why).
std::unique_ptr<NewFile> newFileIn(Folder& folder, Access access) {
    std::unique_ptr<NewFile> made;
    if (folder.createUnnamed(access, made) != Attempt::Again) return made;
    save_system::underFreshName(
        [&](const std::string& name) { return folder.createNamed(name, access, made); });
    return made;
}

// The old bytes of a file written in place, kept on disk beside it (synced)
// while the new ones are written, so that a save killed halfway, or a power
// cut, leaves them there.  Named by the file's number, which a write in
// place keeps, so that the next save of the same file finds them.
class KeptCopy {
public:
    KeptCopy(Folder& folder, FileInPlace& file, std::string_view old) : folder_(folder) {
        const std::optional<std::uint64_t> number = file.number();
        if (!number) return;
        const fs::path copyName = keptCopyName(*number);
        const Found found = folder.find(copyName);
        if (found != Found::Nothing && found != Found::Unknown) {
            // What the file holds now is kept anyway; any other bytes are an
            // unfinished save's old list, left for the user.
            if (found != Found::PlainFile || folder.read(copyName) != old) {
                if (found == Found::PlainFile) earlier_ = folder.path() / copyName;
                return;
            }
            folder.remove(copyName);
        }
        if (old.empty()) return;
        // Whole or not there at all: written unnamed (or under a temporary
        // name), synced, and only then given its name.
        const std::unique_ptr<NewFile> copy = newFileIn(folder, Access::WriterOnly);
        if (!copy) return;  // no copy (a folder closed to new files): the write goes on as before
        // The list is the file owner's to recover, not only the saver's.
        copy->giveOwnerOf(file);
        if (!copy->writeFromStart(old) || !copy->sync() || !copy->takeName(copyName, false)) return;
        name_ = copyName;
        folder.flush();
    }
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;
    ~KeptCopy() = default;  // a copy not released stays: it may be all that is left of the old list

    // Removes the copy, once the file holds whole bytes again.
    void release() {
        if (name_.empty()) return;
        folder_.remove(name_);
        folder_.flush();
        name_.clear();
    }
    const fs::path& name() const { return name_; }
    // An unfinished save's copy that was found and left as it was.
    const fs::path& earlier() const { return earlier_; }

private:
    Folder& folder_;
    fs::path name_;
    fs::path earlier_;
};

// Writes a plain file in place: the same file, with its owner, permissions,
// ACL, attributes and links.  It is held against other saves, the room for
// the new bytes is reserved, and the old bytes are kept, in memory and on
// disk beside the file, so that a write that fails halfway (a full disk
// where nothing could be reserved, a file size limit, an I/O error) puts
// them back and a crash leaves them beside it.
WriteOutcome writeInPlace(Folder& folder, const fs::path& name, std::string_view bytes) {
    WriteOutcome refused;
    const std::unique_ptr<FileInPlace> out = folder.openInPlace(name, refused);
    if (!out) return refused;
    std::optional<std::string> old;
    if (out->readable()) {
        old = out->readAll();
        if (!old) return lastFailure("the file cannot be read");
    }
    const std::uint64_t oldSize = old ? old->size() : out->size();
    const std::uint64_t newSize = bytes.size();
    // Room reserved beyond the old end and not taken is given back.
    const auto releaseReserved = [&] {
        if (newSize > oldSize) out->giveBack(oldSize, newSize);
    };
    if (newSize > oldSize && !out->reserve(newSize)) {
        WriteOutcome noRoom = lastFailure("there is no room for the file");
        releaseReserved();
        return noRoom;
    }

    // The copy on disk only once the new bytes have their room: where both
    // do not fit, the list is written as before, with the copy in memory.
    KeptCopy copy(folder, *out, old ? std::string_view(*old) : std::string_view());
    const auto finished = [&](WriteOutcome outcome) {
        outcome.earlierCopy = copy.earlier();
        return outcome;
    };
    const auto putBack = [&](WriteOutcome outcome) {
        if (old && out->writeFromStart(*old) && out->cutTo(oldSize) && out->sync()) {
            releaseReserved();
            copy.release();
        } else if (!copy.name().empty()) {
            outcome.reason += "; the old bytes are kept in " + utf8Name(folder.path() / copy.name());
        }
        return finished(std::move(outcome));
    };
    if (!out->writeFromStart(bytes)) return putBack(lastFailure("not every byte could be written"));
    if (newSize < oldSize && !out->cutTo(newSize))
        return putBack(lastFailure("the file could not be cut to its new length"));
    if (!out->sync()) return putBack(lastFailure("the data could not be written to disk"));
    copy.release();
    if (!out->close()) return finished(lastFailure("the file could not be closed"));
    return finished(success());
}

}  // namespace

WriteOutcome writeFileAtomically(const fs::path& target, std::string_view bytes) {
    WriteOutcome refused;
    const std::optional<fs::path> file = save_system::fileSavedFor(target, refused);
    if (!file) return refused;
    const fs::path name = file->filename();
    const fs::path folderPath = file->has_parent_path() ? file->parent_path() : fs::path(".");

    Folder::Opened opened = Folder::Opened::Yes;
    const std::unique_ptr<Folder> folder = Folder::open(folderPath, opened);
    switch (opened) {
        case Folder::Opened::Yes: break;
        case Folder::Opened::Missing:
            return WriteOutcome{false, "the folder " + utf8Name(folderPath) + " does not exist",
                                std::make_error_code(std::errc::no_such_file_or_directory)};
        case Folder::Opened::NotAFolder:
            return WriteOutcome{false, utf8Name(folderPath) + " is not a folder",
                                std::make_error_code(std::errc::not_a_directory)};
        case Folder::Opened::Failed: return lastFailure("the folder cannot be opened");
    }

    const Found found = folder->find(name);
    switch (found) {
        case Found::Nothing:
        case Found::PlainFile: break;
        case Found::Unknown: return lastFailure("the file cannot be examined");
        // A link put there since the name was followed is not followed.
        case Found::Link: return failure(std::errc::too_many_symbolic_link_levels);
        case Found::Folder: return failure(std::errc::is_a_directory);
        case Found::Other: return folder->writeOther(name, bytes);
    }
    const bool existing = found == Found::PlainFile;
    folder->removeLeftovers();

    if (existing) {
        // Whoever may not write the file may not replace it either, whatever
        // the folder allows (root may, as a shell's >> lets root).
        if (!folder->mayWrite(name)) return lastFailure("the file cannot be written");
        // Replacing one name would part it from the others.
        if (folder->linkCount(name) > 1) return writeInPlace(*folder, name, bytes);
    }

    // A file that will replace another is no more open than that one while
    // it is written; a new file is made as any file made now.
    const std::unique_ptr<NewFile> replacement =
        newFileIn(*folder, existing ? Access::WriterOnly : Access::AsAnyNewFile);
    if (!replacement) {
        // No right to the folder; the file itself may still be writable.
        if (existing && save_system::lastCallWasRefused()) return writeInPlace(*folder, name, bytes);
        return lastFailure("a temporary file cannot be created");
    }
    // A new file that would not be what the old one was (the writer's own,
    // or without its ACL or attributes) is not put in its place: the file is
    // written in place instead.
    if (existing && !replacement->takeOver(name)) return writeInPlace(*folder, name, bytes);
    if (!replacement->writeFromStart(bytes)) return lastFailure("not every byte could be written");
    if (!replacement->sync()) return lastFailure("the data could not be written to disk");
    if (!replacement->takeName(name, existing)) return lastFailure("the file could not be renamed");
    folder->flush();
    return success();
}

std::vector<fs::path> unfinishedSaveCopiesIn(const fs::path& folder) {
    std::vector<fs::path> copies;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (isKeptCopyName(utf8Name(entry->path().filename())) && save_system::isOwnPlainFile(*entry))
            copies.push_back(entry->path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace numvora::textio
