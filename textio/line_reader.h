// Reading a text file of numbers as lines, which end as textio/line_ends.h
// says; nothing is trimmed and empty lines stay.  A UTF-8 or UTF-16
// byte-order mark says the encoding; without one, the input's first
// non-ASCII line says it (see judgeUnmarked).  Each line of code page 932 or
// UTF-8 is then read as textio/line_encoding.h says, from its own bytes and
// that judgement only, so that the text never depends on how the input was
// cut into pieces.
//
// The input arrives piece by piece (a piece may end anywhere, even inside a
// character or between CR and LF) and each line is handed on as soon as it
// is complete, so that reading needs no more memory than a piece and the
// longest line the reader is asked to hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "textio/cp932_round_trip.h"
#include "textio/line_encoding.h"
#include "textio/line_ends.h"
#include "textio/text_codec.h"

namespace numvora::textio {

// The text of a line (or of a piece of one) as the reader hands it on: its
// bytes as read when every one is ASCII, which are the same text in code
// page 932 and UTF-8 alike and need no widening; otherwise its decoded text.
//
// A reader told to keep bytes hands on, in place of the decoded text, the
// bytes of a line that is read in the input's encoding and that writing in
// that encoding gives back unchanged (kept()): their text is not needed
// where they are copied as they are.
class LineText {
public:
    explicit LineText(std::string_view asciiBytes) : ascii_(asciiBytes), isAscii_(true) {}
    explicit LineText(std::u16string_view decoded) : decoded_(decoded) {}
    static LineText keptBytes(std::string_view bytes) {
        LineText text(bytes);
        text.isAscii_ = false;
        text.kept_ = true;
        return text;
    }

    bool isAscii() const { return isAscii_; }
    bool kept() const { return kept_; }
    std::string_view ascii() const { return ascii_; }         // when isAscii()
    std::string_view bytes() const { return ascii_; }         // when isAscii() or kept()
    std::u16string_view decoded() const { return decoded_; }  // when !isAscii()
    // The length in UTF-16 code units.
    std::size_t size() const { return isAscii_ ? ascii_.size() : decoded_.size(); }
    // The text in UTF-16: the decoded text itself, or the ASCII bytes
    // widened into buffer.
    std::u16string_view utf16(std::u16string& buffer) const;

private:
    std::string_view ascii_;
    std::u16string_view decoded_;
    bool isAscii_ = false;
    bool kept_ = false;
};

// Which part of a line a hand-off is.
enum class LinePart : std::uint8_t {
    Whole,         // a whole line
    OverLimit,     // a piece of a line certain to be longer than the reader's
                   // limit, which is handed on in pieces instead of held
    OverLimitEnd,  // the last piece of such a line (it may be empty)
};

// How a line ended.
enum class LineEnd : std::uint8_t {
    Cr,
    Lf,
    CrLf,
    // The LF that began a piece after a CR that ended the piece before: the
    // line told as ended by Cr was ended by CR LF.
    LfAfterCr,
};

// Receives the lines of the input, each as soon as it is complete.
class LineSink {
public:
    virtual ~LineSink() = default;
    // text is valid during the call only.
    virtual void line(const LineText& text, LinePart part) = 0;
    // After each line that a line end ended (not the last, unended one),
    // for a reader told to report them.
    virtual void lineEnded(LineEnd /*end*/) {}
    // What the sink read of the whole lines offered to it: so many bytes,
    // the first lines of those offered, after which the reader hands on the
    // next line and offers the rest again; or, where the sink takes no
    // offer, the rest of the piece as lines.
    struct WholeLinesRead {
        std::size_t bytes = 0;
        std::size_t lines = 0;
        bool takesOffers = true;
    };
    // A reader told to keep bytes offers the sink, at the start of each
    // piece and after each line it hands on, the bytes of the whole lines
    // that follow in the piece, of code page 932 or UTF-8: the sink may
    // read the first of them itself, as line() and lineEnded() would be
    // told them, with no call for each.  By default it reads none.
    virtual WholeLinesRead readWholeLines(std::string_view /*bytes*/) { return {0, 0, false}; }

protected:
    LineSink() = default;
    LineSink(const LineSink&) = default;
    LineSink& operator=(const LineSink&) = default;
};

inline constexpr std::size_t kNoLineLimit = std::numeric_limits<std::size_t>::max();

// How an input without a byte-order mark is read.
enum class UnmarkedReading : std::uint8_t {
    Auto,  // as judgeUnmarked decides
    Cp932,
    Utf8,
};

// Decodes and splits input that arrives piece by piece.
class LineChunkReader {
public:
    enum class Encoding : std::uint8_t {
        Undecided,  // a byte-order mark may still be coming
        Unmarked,   // no mark, and every byte so far ASCII: judged at the first other byte
        Cp932,
        Utf8,
        Utf16LE,
        Utf16BE,
    };
    struct Mark {
        Encoding encoding = Encoding::Unmarked;
        std::size_t size = 0;  // the byte-order mark's bytes (none without a mark)
        LineSwitch lineSwitch = LineSwitch::Never;
    };
    // How an input is read from the start of one of its lines on, once its
    // first bytes are read: what a reader that goes on with it needs.
    struct Reading {
        Encoding encoding = Encoding::Unmarked;
        TextLeaning leaning = TextLeaning::None;
        LineSwitch lineSwitch = LineSwitch::WhenInvalidOrImplausible;
    };

    // A line is held whole until it is certain to be longer than lineLimit
    // UTF-16 code units; from then on it goes to the sink in pieces.  A line
    // somewhat longer than the limit may still come whole.  A line that may
    // come in pieces (its bytes too many to be certain it is within the
    // limit) is read in the input's encoding, whole or not: only a line
    // always held whole is read in the encoding it was written in.
    explicit LineChunkReader(Cp932Codec& codec, std::size_t lineLimit = kNoLineLimit,
                             UnmarkedReading unmarked = UnmarkedReading::Auto)
        : codec_(codec), lineLimit_(lineLimit), unmarked_(unmarked) {}
    // A reader that goes on with an input from the start of one of its
    // lines, past its byte-order mark, read as known says (Unmarked: not
    // yet judged).
    LineChunkReader(Cp932Codec& codec, std::size_t lineLimit, Reading known)
        : codec_(codec),
          lineLimit_(lineLimit),
          encoding_(known.encoding),
          leaning_(known.leaning),
          lineSwitch_(known.lineSwitch) {}

    // The judgement of an input without a mark, from held: the bytes in
    // hand from its first non-ASCII byte on (every line before reads the
    // same in either encoding), of which the first searchFrom hold no line
    // end; before is the byte before them in their line (0 for none).  Only
    // that byte's line counts, never what was read after it, and of a line
    // too long to be held whole its first judgedPrefixLength bytes: the
    // judgement is the same however the input is cut.  Nothing while the
    // line may still go on (atEnd false).
    static std::optional<InputJudgement> judgeUnmarked(std::string_view held, std::size_t searchFrom,
                                                       char before, bool atEnd, std::size_t lineLimit);
    // The position of the first non-ASCII byte of bytes, or its size.
    static std::size_t firstNonAscii(std::string_view bytes);
    // The sink is told how each line ended (LineSink::lineEnded).
    void reportLineEnds() { reportLineEnds_ = true; }
    // Whole lines read in the input's encoding (code page 932 or UTF-8)
    // whose bytes come back unchanged when written in it go to the sink as
    // LineText::keptBytes, undecoded; the round trip of code page 932 is
    // roundTrip's.
    void keepBytes(const Cp932RoundTrip& roundTrip) { roundTrip_ = &roundTrip; }
    bool keepsBytes() const { return roundTrip_ != nullptr; }
    Cp932Codec& codec() const { return codec_; }
    // The input's encoding, once its first bytes have decided it.
    Encoding encoding() const { return encoding_; }
    Reading reading() const { return {encoding_, leaning_, lineSwitch_}; }
    // The lines so far read in the encoding other than the input's, counted
    // from this reader's first line.
    const OtherReadings& otherReadings() const { return otherReadings_; }
    // Whether a whole line of the input's encoding (code page 932 or UTF-8)
    // goes to the sink as LineText::keptBytes; firstOther is the position of
    // its first non-ASCII byte.
    bool keepsWholeLine(std::string_view bytes, std::size_t firstOther) const;
    // Takes the next piece and hands on the lines it completes.
    void feed(std::string_view bytes, LineSink& sink);
    // The end of the input: hands on the last, unended line if there is one.
    void finish(LineSink& sink);

private:
    bool decideEncoding(bool atEnd);
    void take(std::string_view bytes, bool atEnd, LineSink& sink);
    void judge(std::string_view bytes, bool atEnd, LineSink& sink);
    void split(std::string_view bytes, LineSink& sink);
    void endLine(std::string_view segment, LineEnd end, LineSink& sink);
    void endLine(std::u16string_view segment, LineEnd end, LineSink& sink);
    void handOverLimitPiece(LineSink& sink);
    void emitBytes(std::string_view bytes, LinePart part, LineSink& sink);

    Cp932Codec& codec_;
    std::size_t lineLimit_;
    UnmarkedReading unmarked_ = UnmarkedReading::Auto;
    Encoding encoding_ = Encoding::Undecided;
    TextLeaning leaning_ = TextLeaning::None;
    LineSwitch lineSwitch_ = LineSwitch::Never;
    OtherReadings otherReadings_;
    std::size_t linesEnded_ = 0;  // the lines handed on whole or ended
    char lastAscii_ = 0;          // Unmarked: the last byte before the first non-ASCII one
    std::string head_;            // the first bytes, while a byte-order mark may still be coming
    std::string unjudged_;        // Unmarked: the bytes from the first non-ASCII one, until judged
    std::string carry_;           // the bytes of an unended line (code page 932, UTF-8)
    std::u16string carry16_;      // the text of an unended line (UTF-16)
    std::string oddByte_;         // UTF-16: a byte that waits for the other half of its unit
    bool crEnded_ = false;        // the last piece ended in CR: an LF next belongs to it
    bool overLimit_ = false;      // the unended line is being handed on in pieces
    bool reportLineEnds_ = false;
    const Cp932RoundTrip* roundTrip_ = nullptr;  // where bytes are kept
    std::u16string units_;                       // UTF-16: the text of the current piece
    std::u16string decoded_;                     // a line that is not plain ASCII, being handed on
};

// What the first bytes of an input say: its encoding and the length of its
// mark; without a mark, the encoding that unmarked says (Unmarked for Auto).
// Nothing while head may still be the start of a mark and more input may
// come (atEnd false).  A reader decides its input's encoding so, and the
// cutter of an input into blocks as it does.
std::optional<LineChunkReader::Mark> markOf(std::string_view head, bool atEnd,
                                            UnmarkedReading unmarked = UnmarkedReading::Auto);
// Whether an unended line of so many bytes (code page 932 or UTF-8) is held
// whole by a reader with this limit, rather than handed on in pieces: where
// it is not, the cutter of an input into blocks leaves the rest to one
// reader.
bool holdsWhole(LineChunkReader::Encoding encoding, std::size_t unendedBytes, std::size_t lineLimit);

// A file that cannot be opened or read; what() is a plain reason.
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to buffer.size() bytes: whatever is there, waiting only while
    // nothing is.  0 at the end.  Throws ReadFailure.
    virtual std::size_t read(std::span<char> buffer) = 0;
    // Whether a read now would wait for input that is not there yet (a pipe
    // or a terminal with nothing in it).
    virtual bool wouldWait() { return false; }
    // Whether it is a terminal, where a person types the lines.
    virtual bool isTerminal() { return false; }

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

// The size of the pieces in which readLines reads unless told otherwise.
inline constexpr std::size_t kReadPieceSize = std::size_t{1} << 20;

// Reads source to its end, in pieces of up to pieceSize bytes, into reader,
// which hands each line to sink as soon as it is complete.  afterPiece, when
// given, runs after every piece has been fed, so that the caller can hand on
// what it has before the next read, which may wait for more input.  Throws
// ReadFailure; the unended last line is then not handed on, since it may be
// cut short.
void readLines(ByteSource& source, LineChunkReader& reader, LineSink& sink,
               const std::function<void()>& afterPiece = {}, std::size_t pieceSize = kReadPieceSize);

}  // namespace numvora::textio
