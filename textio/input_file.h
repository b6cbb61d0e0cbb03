// Opening and reading an input: a file by its name, or standard input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "textio/line_reader.h"

namespace numvora::textio {

// Which file a regular file is, so that two names or descriptors of the same
// file can be told (device and file number).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what standard output writes to, when that is a regular
// file.
std::optional<FileIdentity> standardOutputIdentity();

class InputFile final : public ByteSource {
public:
    enum class Accept {
        // Only a regular file, opened so that the open itself never waits (a
        // named pipe without a writer would wait for ever); anything else is
        // a ReadFailure.
        RegularFileOnly,
        // A pipe, a terminal or a device too, as a command reads them.
        AnyReadable,
    };

    // Throws ReadFailure (a folder, a missing file, no right to read).
    static InputFile open(const std::filesystem::path& path, Accept accept);
    // Standard input, which is not closed at the end.
    static InputFile standardInput();

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() override;

    std::size_t read(std::span<char> buffer) override;
    bool wouldWait() override;
    bool isTerminal() override;

    // Set when the input is a regular file.
    const std::optional<FileIdentity>& identity() const { return identity_; }

private:
    InputFile(int descriptor, bool owned);

    int descriptor_ = -1;
    bool owned_ = false;
    bool regular_ = false;
    std::optional<FileIdentity> identity_;
};

}  // namespace numvora::textio
