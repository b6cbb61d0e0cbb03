// Reading a text file of numbers as lines.  A carriage return, a CR LF pair
// or a lone line feed each end one line; a line end at the very end starts no
// further line; nothing is trimmed and empty lines stay.  Bytes are code page
// 932 unless the file begins with a UTF-8 or UTF-16 byte-order mark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/text_codec.h"

namespace numvora::textio {

class Lines {
public:
    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::u16string_view operator[](std::size_t i) const {
        return std::u16string_view(text_).substr(spans_[i].first, spans_[i].second);
    }
    // The text that the lines are views of: the whole decoded text from
    // splitLines and decodeLines; the lines back to back, without their line
    // ends, from LineChunkReader.
    const std::u16string& text() const { return text_; }

private:
    friend Lines splitLines(std::u16string text);
    friend class LineChunkReader;
    std::u16string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // offset, length
};

// Splits decoded text into lines.
Lines splitLines(std::u16string text);

// Decodes file bytes (byte-order mark or code page 932) and splits them.
Lines decodeLines(std::string_view bytes, Cp932Codec& codec);

// A file that cannot be opened or read; what() is a plain reason.
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens a file for reading its bytes in binary mode.  Throws ReadFailure
// (a folder, a missing file, no right to read).
std::ifstream openForReading(const std::filesystem::path& path);

// The plain reason for a read that has just failed on a stream.
std::string lastReadFailureReason();

// Reads and decodes the whole file.  Throws ReadFailure.
Lines readLines(const std::filesystem::path& path, Cp932Codec& codec);

// Receives lines one at a time from a LineChunkReader.
class LineSink {
public:
    virtual ~LineSink() = default;
    // text is the decoded line.  plainBytes are the line's bytes as read when
    // every one of them is ASCII, and so equal to text in UTF-8 and code page
    // 932 alike; otherwise none.  Both are valid during the call only.
    virtual void line(std::u16string_view text, std::optional<std::string_view> plainBytes) = 0;

protected:
    LineSink() = default;
    LineSink(const LineSink&) = default;
    LineSink& operator=(const LineSink&) = default;
};

// The same decoding and splitting for input that arrives piece by piece, so
// that a large file needs no more memory than one piece.  A piece may end
// anywhere, even inside a character or between CR and LF.
class LineChunkReader {
public:
    explicit LineChunkReader(Cp932Codec& codec) : codec_(codec) {}
    // Takes the next piece and returns the lines it completed (valid until
    // the next call).
    const Lines& feed(std::string_view bytes);
    // The end of the input: returns the last, unended line if there is one.
    const Lines& finish();

    // The same two, handing each line to sink as soon as it is complete.
    void feed(std::string_view bytes, LineSink& sink);
    void finish(LineSink& sink);

    // The fewest UTF-16 code units that the unended line held so far will
    // have: a caller that refuses lines beyond some length can stop reading
    // as soon as this passes it, instead of holding a huge line whole.
    std::size_t pendingLineMinimumLength() const;

private:
    enum class Encoding { Undecided, Cp932, Utf8, Utf16LE, Utf16BE };
    bool decideEncoding(bool atEnd);
    void split(std::string_view bytes, LineSink& sink);
    void emitBytes(std::string_view bytes, LineSink& sink);

    Cp932Codec& codec_;
    Encoding encoding_ = Encoding::Undecided;
    std::string head_;           // the first bytes, while a byte-order mark may still be coming
    std::string carry_;          // the bytes of an unended line (code page 932, UTF-8)
    std::u16string carry16_;     // the text of an unended line (UTF-16)
    std::string oddByte_;        // UTF-16: a byte that waits for the other half of its unit
    bool skipLineFeed_ = false;  // the last piece ended in CR: an LF next belongs to it
    std::u16string units_;       // UTF-16: the text of the current piece
    std::u16string lineText_;    // a plain ASCII line being handed on, widened
    std::u16string decoded_;     // any other line being handed on
    Lines lines_;
};

}  // namespace numvora::textio
