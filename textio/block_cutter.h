// Cuts an input of code page 932 or UTF-8, as it arrives, into blocks of
// whole lines, or of whole CSV records, each of which a reader that knows
// the encoding reads on its own: the lines (records) that each piece
// completes, which are what one reader of the whole input hands on for that
// piece.  Without a byte-order mark the lines up to the first non-ASCII byte
// go as ASCII, and from that byte on the bytes wait until the encoding is
// judged, as one reader judges it.  Where that is not so (UTF-16, a line or
// a record too long to hold whole), the input goes on with one reader from
// the piece where it first happens.  Each line of a block is read as one
// reader of the whole input reads it, since textio/line_encoding.h reads it
// from its own bytes and the judgement of the first non-ASCII line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "textio/line_reader.h"
#include "textio/text_codec.h"

namespace numvora::textio {

class BlockCutter {
public:
    using Encoding = LineChunkReader::Encoding;

    // Blocks of whole lines, for readers that hold a line of up to
    // lineLimit UTF-16 code units whole; the input is read in pieces of
    // pieceSize bytes.
    static BlockCutter ofLines(UnmarkedReading unmarked, std::size_t lineLimit, std::size_t pieceSize);
    // Blocks of whole CSV records with this delimiter.  A record ends at a
    // line end outside quotes; quotes are told as the CSV reader tells them
    // (one opens a quoted field only at the start of a field, a doubled one
    // inside is text), and every byte that matters to that is ASCII, never
    // part of a longer character in either encoding.
    static BlockCutter ofCsvRecords(UnmarkedReading unmarked, char delimiter, std::size_t lineLimit,
                                    std::size_t pieceSize);

    // Space for the next piece, after the bytes not yet in a block.
    std::span<char> prepare();
    enum class Step : std::uint8_t { Block, Nothing, OneReader };
    // The got bytes read into prepare()'s space.  Block: block() holds the
    // lines (records) that they complete.  OneReader: rest() holds every
    // byte not yet in a block, for one reader made by reader() from here on.
    Step commit(std::size_t got);
    // The end of the input.  Block: block() holds its last, unended line
    // (record).
    Step finish();

    Encoding encoding() const { return encoding_; }
    // How the lines of the blocks are read: what each block's reader is made with.
    LineChunkReader::Reading reading() const { return {encoding_, leaning_, lineSwitch_}; }
    std::string& block() { return block_; }
    std::string_view rest() const { return bytes_; }
    LineChunkReader reader(Cp932Codec& codec) const;

private:
    BlockCutter(UnmarkedReading unmarked, std::optional<char> csvDelimiter, std::size_t lineLimit,
                std::size_t pieceSize)
        : unmarked_(unmarked), csvDelimiter_(csvDelimiter), lineLimit_(lineLimit), pieceSize_(pieceSize) {}

    void judge(bool atEnd);
    std::size_t wholeLinesEnd() const;
    std::size_t wholeRecordsEnd();
    void scanRecords(std::size_t end);

    UnmarkedReading unmarked_;
    std::optional<char> csvDelimiter_;  // blocks of CSV records, else of lines
    std::size_t lineLimit_;
    std::size_t pieceSize_;
    Encoding encoding_ = Encoding::Undecided;
    TextLeaning leaning_ = TextLeaning::None;
    LineSwitch lineSwitch_ = LineSwitch::Never;
    std::optional<std::size_t> unjudgedFrom_;  // the first non-ASCII byte, while it waits to be judged
    std::string bytes_;                        // the unended line, then what was read after it
    std::size_t held_ = 0;                     // bytes_ before the piece last read
    bool crEnded_ = false;                     // the last block ended in CR at the end of a piece
    std::string block_;
    // CSV records: bytes_ read for quotes and record ends so far, and the
    // position past the last record end among them.
    std::size_t scanned_ = 0;
    std::optional<std::size_t> recordsEnd_;
    bool quoted_ = false;
    bool quoteInQuoted_ = false;  // the last byte scanned is a quote inside quotes
};

}  // namespace numvora::textio
