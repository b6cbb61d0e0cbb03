/*
 * Converts messages and records into the bytes of the chosen encoding, and record bytes back into
 * text for a console. A message is converted whole in one call. Records come in pieces of any
 * length, so the decoder and the stream buffer's UTF-16 path hold bytes between calls: the whole
 * characters at the front are converted and erased, and the rest waits. The decoder has to be
 * ended with finish, while the stream buffer writes its leftover when destroyed.
 */
#include "cli/output_text.h"

#include <ostream>

#include "cli/text_stream.h"
#include "textio/cp932_boundary.h"
#include "textio/unicode_forms.h"
#include "textio/utf8_boundary.h"

namespace numvora::cli {
namespace {

// Appends the UTF-16 LE bytes of UTF-8 text, written into room for the
// longest form (two bytes a byte) and cut to what was written.  A well-formed
// character is decoded here, since records have one or two in every line;
// anything else goes through the converter, which writes U+FFFD for it.
void appendUtf16Bytes(std::string_view utf8, std::u16string& scratch, std::string& out) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t at = out.size();
    // Two bytes for each byte is enough: ASCII needs exactly that, two- and three-byte characters
    // become 2 bytes, and a four-byte character becomes a surrogate pair of 4.
    out.resize(at + 2 * size);
    const auto put = [&](char32_t unit) {
        out[at++] = static_cast<char>(unit & 0xFF);
        out[at++] = static_cast<char>(unit >> 8);
    };
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = data[i];
        if (b < 0x80) {
            out[at++] = static_cast<char>(b);
            out[at++] = '\0';
            ++i;
            continue;
        }
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        if (i + length > size || !textio::isWellFormedUtf8(utf8.substr(i, length), false)) {
            // One byte at a time, so that the rest is decoded as it would be alone.
            scratch.clear();
            textio::appendUtf8AsUtf16(utf8.substr(i, 1), scratch);
            for (const char16_t c : scratch) put(c);
            ++i;
            continue;
        }
        // For the arrow E2 86 92: 0xE2 & 0x0F is 2, then 2 << 6 | 0x06 is 0x86, then 0x86 << 6 |
        // 0x12 is 0x2192, put as the bytes 92 21.
        char32_t c = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (data[i + k] & 0x3F);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
        i += length;
    }
    out.resize(at);
}

}  // namespace

std::string textInEncoding(std::string_view utf8, OutputEncoding encoding, textio::Cp932Codec& codec) {
    if (encoding == OutputEncoding::Utf8) return std::string(utf8);
    std::u16string text;
    textio::appendUtf8AsUtf16(utf8, text);
    std::u16string withCrLf;
    withCrLf.reserve(text.size() + text.size() / 32);
    for (const char16_t c : text) {
        // The input must have bare LFs: a CR already there is copied too, so CR LF would become CR
        // CR LF.
        if (c == u'\n') withCrLf.push_back(u'\r');
        withCrLf.push_back(c);
    }
    std::string bytes;
    if (encoding == OutputEncoding::Utf16) {
        textio::appendUtf16AsLittleEndianBytes(withCrLf, bytes);
    } else if (encoding == OutputEncoding::Utf8WithMark) {
        textio::appendUtf16AsUtf8(withCrLf, bytes);
    } else {
        textio::encodeReplacingUnholdable(codec, withCrLf, bytes);
    }
    return bytes;
}

RecordText::RecordText(OutputEncoding encoding)
    : encoding_(encoding), markToSkip_(byteOrderMarkOf(encoding)) {
    if (encoding == OutputEncoding::Cp932) codec_ = textio::makeCp932Codec();
}

void RecordText::decode(std::string_view bytes, std::u16string& out) {
    pending_.append(bytes);
    // Matched byte by byte because a piece can end inside the mark: after EF alone, pending_ is
    // empty and BB BF is still to be skipped in the next piece.
    while (!markToSkip_.empty() && !pending_.empty() && pending_.front() == markToSkip_.front()) {
        pending_.erase(0, 1);
        markToSkip_.remove_prefix(1);
    }
    if (!pending_.empty()) markToSkip_ = {};  // the stream did not start with it
    const std::size_t length = wholeLength();
    append(std::string_view(pending_).substr(0, length), out);
    pending_.erase(0, length);
}

void RecordText::finish(std::u16string& out) {
    append(pending_, out);
    pending_.clear();
}

void RecordText::append(std::string_view whole, std::u16string& out) {
    if (codec_) {
        codec_->decode(whole, out);
    } else if (encoding_ == OutputEncoding::Utf16) {
        textio::appendUtf16BytesAsUtf16(whole, false, out);
    } else {
        textio::appendUtf8AsUtf16(whole, out);
    }
}

std::size_t RecordText::wholeLength() const {
    if (encoding_ == OutputEncoding::Utf16) {
        // Rounds down to two-byte units: of 5 held bytes 4 count, or 2 if the second unit is a
        // high surrogate.
        std::size_t end = pending_.size() & ~std::size_t{1};
        // A high surrogate waits for its low half.
        if (end >= 2 && textio::isHighSurrogate(
                            static_cast<char16_t>(static_cast<unsigned char>(pending_[end - 2]) |
                                                  (static_cast<unsigned char>(pending_[end - 1]) << 8))))
            end -= 2;
        return end;
    }
    // What is held starts with a whole character.
    return codec_ ? textio::wholeCp932Length(pending_) : textio::wholeUtf8Length(pending_);
}

EncodedRecordBuffer::EncodedRecordBuffer(std::ostream& target, OutputEncoding encoding)
    : target_(target), encoding_(encoding) {}

// Only the UTF-16 path fills pending_, and it calls writeMark first, so the mark precedes these
// bytes. target_ must outlive this object.
EncodedRecordBuffer::~EncodedRecordBuffer() {
    if (pending_.empty()) return;
    bytes_.clear();
    appendUtf16Bytes(pending_, text_, bytes_);
    target_.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    target_.flush();
}

bool EncodedRecordBuffer::writeMark() {
    if (markWritten_) return true;
    // Set before the write, so a mark that fails is not tried again.
    markWritten_ = true;
    const std::string_view mark = byteOrderMarkOf(encoding_);
    target_.write(mark.data(), static_cast<std::streamsize>(mark.size()));
    return static_cast<bool>(target_);
}

EncodedRecordBuffer::int_type EncodedRecordBuffer::overflow(int_type c) {
    // An eof argument carries no byte to write, and not_eof turns it into a value that means
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize EncodedRecordBuffer::xsputn(const char* s, std::streamsize n) {
    if (n <= 0) return 0;
    if (!writeMark()) return 0;
    if (encoding_ != OutputEncoding::Utf16) {
        target_.write(s, n);
        return target_ ? n : 0;
    }
    pending_.append(s, static_cast<std::size_t>(n));
    const std::size_t whole = textio::wholeUtf8Length(pending_);
    bytes_.clear();
    appendUtf16Bytes(std::string_view(pending_).substr(0, whole), text_, bytes_);
    pending_.erase(0, whole);
    target_.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    // Bytes kept in pending_ count as taken, so the caller does not send them again.
    return target_ ? n : 0;
}

int EncodedRecordBuffer::sync() {
    // A flush with no records before it still writes the mark. Bytes of an unfinished character
    // stay held.
    if (!writeMark()) return -1;
    target_.flush();
    return target_ ? 0 : -1;
}

}  // namespace numvora::cli
