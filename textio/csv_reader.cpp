#include "textio/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "textio/ascii.h"
#include "textio/line_ends.h"
#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

constexpr char16_t kQuote = u'"';

// The end of the run of text before the first c, from i.
template <class Char>
std::size_t runEnd(std::basic_string_view<Char> text, std::size_t i, char16_t c) {
    if constexpr (sizeof(Char) == 1) {
        const void* found = std::memchr(text.data() + i, static_cast<unsigned char>(c), text.size() - i);
        return found == nullptr ? text.size()
                                : static_cast<std::size_t>(static_cast<const Char*>(found) - text.data());
    } else {
        const std::size_t at = text.find(c, i);
        return at == std::basic_string_view<Char>::npos ? text.size() : at;
    }
}

// The position of the first quote in text from i, or its size, calling
// at(k) on the way for each k, in order, where text[k] is the delimiter:
// one pass over a field's bytes, sixteen at a time where SSE2 is, else
// eight, since most of them are neither.  The bytes from text.data() up to
// readable may be read (the piece that text is in): the last sixteen or
// fewer of text are then read at once too, and what is past text left out.
template <class At>
std::size_t quoteNotingDelimiters(std::string_view text, std::size_t i, char delimiter, At&& at,
                                  std::size_t readable) {
    const char* p = text.data();
    const std::size_t size = text.size();
    const auto noteEach = [&](std::size_t base, auto found, unsigned shift) {
        for (; found != 0; found &= found - 1)
            at(base + static_cast<std::size_t>(std::countr_zero(found)) / shift);
    };
#ifdef __SSE2__
    const __m128i quotes = _mm_set1_epi8('"');
    // Spread from a register: a set of one byte goes through memory.
    const __m128i delimiters = _mm_shuffle_epi32(
        _mm_cvtsi32_si128(static_cast<int>(0x01010101U * static_cast<unsigned char>(delimiter))), 0);
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quotes)));
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, delimiters)));
        if (quote != 0) {
            const auto stop = static_cast<unsigned>(std::countr_zero(quote));
            noteEach(i, found & ((1U << stop) - 1), 1);
            return i + stop;
        }
        noteEach(i, found, 1);
    }
    if (i < size && i + 16 <= readable) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned inText = (1U << (size - i)) - 1;
        const auto quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, quotes))) & inText;
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, delimiters)));
        const unsigned before = quote != 0 ? (quote & (0U - quote)) - 1 : inText;
        noteEach(i, found & before, 1);
        return quote != 0 ? i + static_cast<std::size_t>(std::countr_zero(quote)) : size;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            const std::uint64_t quote = bytesEqualTo(word, '"');
            const std::uint64_t found = bytesEqualTo(word, delimiter);
            if (quote != 0) {
                noteEach(i, found & (quote - 1), 8);  // the bytes below the first quote's
                return i + static_cast<std::size_t>(std::countr_zero(quote)) / 8;
            }
            noteEach(i, found, 8);
        }
    }
#endif
    for (; i < size && p[i] != '"'; ++i) {
        if (p[i] == delimiter) at(i);
    }
    return i;
}

}  // namespace

CsvReader::CsvReader(const LineChunkReader& lines, std::optional<char16_t> delimiter, CsvRecordSink& sink,
                     std::size_t recordLimit, std::size_t linesBefore)
    : lines_(lines),
      givenDelimiter_(delimiter),
      sink_(sink),
      recordLimit_(recordLimit),
      linesEnded_(linesBefore) {}

char16_t CsvReader::defaultDelimiter(LineChunkReader::Encoding encoding) {
    const bool utf16 =
        encoding == LineChunkReader::Encoding::Utf16LE || encoding == LineChunkReader::Encoding::Utf16BE;
    return utf16 ? u'\t' : u',';
}

void CsvReader::takeDelimiter() {
    if (delimiterKnown_) return;
    delimiter_ = givenDelimiter_.value_or(defaultDelimiter(lines_.encoding()));
    delimiterKnown_ = true;
}

void CsvReader::line(const LineText& text, LinePart /*part*/) {
    takeDelimiter();
    if (state_ == State::StartRecord) keeping_ = keepsRecords();
    if (text.kept() && delimiter_ >= 0x40) {
        // Such a delimiter may be the second byte of a code page 932
        // character: the line is split as text.
        stopKeeping();
        decoded_.clear();
        std::vector<std::size_t> unused;
        decodeKeptFields(text.bytes(), {}, keptEncoding(), lines_.codec(), decoded_, unused);
        parse(std::u16string_view(decoded_));
    } else if (text.isAscii() || text.kept()) {
        if (text.kept() && !keeping_) {
            decoded_.clear();
            std::vector<std::size_t> unused;
            decodeKeptFields(text.bytes(), {}, keptEncoding(), lines_.codec(), decoded_, unused);
            parse(std::u16string_view(decoded_));
        } else {
            parse(text.bytes());
        }
    } else {
        stopKeeping();
        parse(text.decoded());
    }
    if (state_ == State::StartRecord) return;
    goOnInPartsWhenOverLimit();
}

// What the lines' reader and line() do for a line of the piece, done here
// for many without a call for each: the lines of a record kept as bytes
// are split, and each read, where it is kept, as parseKept reads it.  A line
// that is not kept, or one after it in its record, goes back to the lines'
// reader, which hands it on as text.
LineSink::WholeLinesRead CsvReader::readWholeLines(std::string_view bytes) {
    takeDelimiter();
    WholeLinesRead read;
    // A delimiter of 40 or more may be the second byte of a character:
    // such lines are read as text.
    if (!keepsRecords() || delimiter_ >= 0x40) {
        read.takesOffers = false;
        return read;
    }
    while (read.bytes < bytes.size()) {
        if (state_ == State::StartRecord) keeping_ = keepsRecords();
        if (!keeping_) break;
        const std::size_t end = nextLineEnd(bytes, read.bytes);
        const std::string_view line = bytes.substr(read.bytes, end - read.bytes);
        const std::size_t first = LineChunkReader::firstNonAscii(line);
        if (first != line.size() && !lines_.keepsWholeLine(line, first)) break;
        parseKept(line, bytes.size() - read.bytes);
        if (state_ != State::StartRecord) goOnInPartsWhenOverLimit();
        const std::size_t endSize = lineEndSize(bytes, end);
        lineEnded(endSize == 2 ? LineEnd::CrLf : bytes[end] == '\r' ? LineEnd::Cr : LineEnd::Lf);
        read.bytes = end + endSize;
        ++read.lines;
    }
    return read;
}

// A record held longer than the limit is read as text, and handed on in
// parts.
void CsvReader::goOnInPartsWhenOverLimit() {
    if (keeping_ && keptLength() > recordLimit_) stopKeeping();
    if (!keeping_ && text_.size() > recordLimit_) emitPart(false, std::nullopt);
}

// A line end inside a quoted field is part of it, as it was.
void CsvReader::keepLineEnd(std::string_view lineEnd) {
    appendAscii(lineEnd);
    fieldNeedsQuotes_ = true;
}

LineEncoding CsvReader::keptEncoding() const {
    return lines_.encoding() == LineChunkReader::Encoding::Utf8 ? LineEncoding::Utf8 : LineEncoding::Cp932;
}

// The record goes on as text: what it holds so far is decoded.
void CsvReader::stopKeeping() {
    if (!keeping_) return;
    keeping_ = false;
    text_.clear();
    keptEnds_.clear();
    decodeKeptFields(bytes_, ends_, keptEncoding(), lines_.codec(), text_, keptEnds_);
    ends_.swap(keptEnds_);
    bytes_.clear();
    quotedFields_.clear();
}

CsvRecordPart asText(const CsvRecordPart& part, Cp932Codec& codec, std::u16string& text,
                     std::vector<std::size_t>& textEnds) {
    if (!part.kept) return part;
    text.clear();
    textEnds.clear();
    decodeKeptFields(part.keptBytes, part.ends, part.keptEncoding, codec, text, textEnds);
    CsvRecordPart read = part;
    read.kept = false;
    read.text = text;
    read.ends = textEnds;
    return read;
}

void decodeKeptFields(std::string_view bytes, std::span<const std::size_t> ends, LineEncoding encoding,
                      Cp932Codec& codec, std::u16string& text, std::vector<std::size_t>& textEnds) {
    const auto decode = [&](std::string_view field) {
        if (isAscii(field)) {
            // Widened in place: an append from a range of another type
            // would build a string of its own first.
            const std::size_t at = text.size();
            text.resize(at + field.size());
            std::copy(field.begin(), field.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (encoding == LineEncoding::Utf8) {
            appendUtf8AsUtf16(field, text);
        } else {
            codec.decode(field, text);
        }
    };
    std::size_t start = 0;
    for (const std::size_t end : ends) {
        decode(bytes.substr(start, end - start));
        textEnds.push_back(text.size());
        start = std::min(end + 1, bytes.size());  // past the delimiter
    }
    decode(bytes.substr(start));
}

void CsvReader::endField() {
    if (keeping_) {
        endKeptField(bytes_.size());
    } else {
        ends_.push_back(text_.size());
    }
}

// The field being kept ends at at in bytes_.
void CsvReader::endKeptField(std::size_t at) {
    if (fieldNeedsQuotes_) quotedFields_.push_back(ends_.size());
    ends_.push_back(at);
    fieldNeedsQuotes_ = false;
}

// What parse does, for the bytes of a record being kept, a run at a time:
// up to a quote, the fields' own bytes with the delimiters between them are
// already what keptBytes holds, so they are appended whole and only the
// delimiters' places noted.  Each quote and what follows it is read as parse
// reads it, and the reader notes which fields hold a delimiter, a quote or
// a line end; the record is the same either way (the tests and the fuzz
// target read kept lines in pieces of every size, and so both ways).  The
// delimiter is below 80, the same byte in either encoding; below 40 it is
// never a trail byte, and one of 40 to 7F is looked for only in ASCII lines.
void CsvReader::parseKept(std::string_view text, std::size_t readable) {
    const char delimiter = static_cast<char>(delimiter_);
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        switch (state_) {
            case State::StartRecord:
            case State::StartField:
                if (startsQuotedField(static_cast<unsigned char>(text[i]))) {
                    ++i;
                    break;
                }
                state_ = State::InField;
                [[fallthrough]];
            case State::InField: {
                // The field ends of the run are noted before its bytes
                // are appended, at where they will be in bytes_.
                const std::size_t at = bytes_.size();
                const std::size_t from = i;
                const std::size_t quote = quoteNotingDelimiters(
                    text, i, delimiter, [&](std::size_t k) { endKeptField(at + (k - from)); }, readable);
                bytes_.append(text.data() + i, quote - i);
                // Where a quote would open a field, a field starts.
                const bool opens =
                    quote > i && quoteOpensField(static_cast<unsigned char>(text[quote - 1]), delimiter_);
                state_ = opens ? State::StartField : State::InField;
                i = quote;
                if (i == size) break;
                ++i;
                if (opens) {
                    openQuotedField();
                } else {  // a quote inside an unquoted field is text
                    state_ = State::InField;
                    bytes_.push_back('"');
                    fieldNeedsQuotes_ = true;
                }
                break;
            }
            case State::InQuoted: {
                // A delimiter inside makes the field need its quotes.
                const std::size_t quote = quoteNotingDelimiters(
                    text, i, delimiter, [&](std::size_t) { fieldNeedsQuotes_ = true; }, readable);
                bytes_.append(text.data() + i, quote - i);
                i = quote;
                if (i < size) {
                    state_ = State::QuoteInQuoted;
                    ++i;
                }
                break;
            }
            case State::QuoteInQuoted: i += afterQuoteInQuoted(static_cast<unsigned char>(text[i])); break;
        }
    }
}

// At the start of a field, c its first character (a record's first field
// from StartRecord): whether it is a quote that opens a quoted field, which
// is then taken.  Before the field stands nothing, for the record's first,
// or the delimiter.
bool CsvReader::startsQuotedField(char16_t c) {
    if (state_ == State::StartRecord) {
        startRecord();
        state_ = State::StartField;
    }
    if (c != kQuote || !quoteOpensField(ends_.empty() ? std::nullopt : std::optional(delimiter_), delimiter_))
        return false;
    openQuotedField();
    return true;
}

void CsvReader::openQuotedField() {
    state_ = State::InQuoted;
    quoteLine_ = linesEnded_ + 1;
}

// After a quote inside a quoted field: a second one is a quote of the text,
// the delimiter ends the field, anything else joins the field after its
// closing quote.  The characters taken: 1, or 0 for the last.
std::size_t CsvReader::afterQuoteInQuoted(char16_t c) {
    if (c == kQuote) {
        appendAscii("\"");
        fieldNeedsQuotes_ = true;
        state_ = State::InQuoted;
        return 1;
    }
    if (c == delimiter_) {
        endField();
        // Kept bytes hold the delimiter between two fields: the byte
        // itself, found in a kept or ASCII line (keepsRecords).
        if (keeping_) bytes_.push_back(static_cast<char>(delimiter_));
        state_ = State::StartField;
        return 1;
    }
    state_ = State::InField;
    return 0;
}

template <class Char>
void CsvReader::parse(std::basic_string_view<Char> text) {
    if constexpr (sizeof(Char) == 1) {
        if (keeping_) {
            parseKept(text, text.size());
            return;
        }
    }
    using Unit = std::make_unsigned_t<Char>;
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const auto c = static_cast<char16_t>(static_cast<Unit>(text[i]));
        switch (state_) {
            case State::StartRecord:
            case State::StartField:
                if (startsQuotedField(c)) {
                    ++i;
                } else if (c == delimiter_) {
                    endField();
                    ++i;
                } else {
                    state_ = State::InField;
                }
                break;
            case State::InField: {
                const std::size_t end = runEnd(text, i, delimiter_);
                appendText(text.substr(i, end - i));
                i = end;
                if (i < size) {  // the delimiter
                    endField();
                    state_ = State::StartField;
                    ++i;
                }
                break;
            }
            case State::InQuoted: {
                const std::size_t end = runEnd(text, i, kQuote);
                appendText(text.substr(i, end - i));
                i = end;
                if (i < size) {
                    state_ = State::QuoteInQuoted;
                    ++i;
                }
                break;
            }
            case State::QuoteInQuoted: i += afterQuoteInQuoted(c); break;
        }
    }
}

// ASCII bytes (each a character) or UTF-16 onto the field.
template <class Char>
void CsvReader::appendText(std::basic_string_view<Char> text) {
    if constexpr (sizeof(Char) == 2) {
        text_.append(text);
    } else if (keeping_) {
        bytes_.append(text);
    } else {
        const std::size_t at = text_.size();
        text_.resize(at + text.size());
        std::copy(text.begin(), text.end(), text_.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void CsvReader::appendAscii(std::string_view ascii) { appendText(ascii); }

void CsvReader::lineEnded(LineEnd end) {
    if (end == LineEnd::LfAfterCr) {  // the CR was told, and counted, already
        if (state_ == State::InQuoted) keepLineEnd("\n");
        return;
    }
    switch (state_) {
        case State::StartRecord:  // an empty line
            keeping_ = keepsRecords();
            startRecord();
            endRecord();
            break;
        case State::InQuoted:
            keepLineEnd(end == LineEnd::Lf ? "\n" : end == LineEnd::Cr ? "\r" : "\r\n");
            goOnInPartsWhenOverLimit();
            break;
        case State::StartField:
        case State::InField:
        case State::QuoteInQuoted:
            endField();
            endRecord();
            break;
    }
    ++linesEnded_;
}

void CsvReader::finish() {
    if (state_ == State::StartRecord) return;
    // Inside a quoted field, the record says where its quote opened.
    const std::optional<std::size_t> unclosedQuoteLine =
        state_ == State::InQuoted ? std::optional(quoteLine_) : std::nullopt;
    endField();
    endRecord(unclosedQuoteLine);
}

void CsvReader::abandon() {
    if (state_ != State::StartRecord && inParts_) {
        endField();
        emitPart(true, std::nullopt);
    }
    state_ = State::StartRecord;
    text_.clear();
    bytes_.clear();
    keeping_ = keepsRecords();
    ends_.clear();
}

void CsvReader::startRecord() {
    firstLine_ = linesEnded_ + 1;
    inParts_ = false;
    continuesField_ = false;
    text_.clear();
    bytes_.clear();
    ends_.clear();
    quotedFields_.clear();
    fieldNeedsQuotes_ = false;
}

void CsvReader::endRecord(std::optional<std::size_t> unclosedQuoteLine) {
    emitPart(true, unclosedQuoteLine);
    state_ = State::StartRecord;
}

// Hands on what is held of the record.  A part that is not the last holds
// the field being read too, which goes on in the next part.
void CsvReader::emitPart(bool last, std::optional<std::size_t> unclosedQuoteLine) {
    if (!last) ends_.push_back(text_.size());  // a part that is not the last is never kept
    CsvRecordPart part;
    if (keeping_) {
        part.kept = true;
        part.keptBytes = bytes_;
        part.keptEncoding = keptEncoding();
        part.quotedFields = quotedFields_;
        part.delimiter = delimiter_;
    } else {
        part.text = text_;
    }
    part.ends = ends_;
    part.firstPart = !inParts_;
    part.lastPart = last;
    part.continuesField = continuesField_;
    part.fieldGoesOn = !last;
    part.firstLine = firstLine_;
    part.unclosedQuoteLine = unclosedQuoteLine;
    sink_.record(part);
    inParts_ = !last;
    continuesField_ = !last;
    text_.clear();
    bytes_.clear();
    ends_.clear();
    quotedFields_.clear();
}

}  // namespace numvora::textio
