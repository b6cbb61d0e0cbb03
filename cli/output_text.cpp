#include "cli/output_text.h"

#include <ostream>

#include "cli/text_stream.h"
#include "textio/unicode_forms.h"
#include "textio/utf8_boundary.h"

namespace numvora::cli {

std::string textInEncoding(std::string_view utf8, OutputEncoding encoding, textio::Cp932Codec& codec) {
    if (encoding == OutputEncoding::Utf8) return std::string(utf8);
    std::u16string text;
    textio::appendUtf8AsUtf16(utf8, text);
    std::u16string withCrLf;
    withCrLf.reserve(text.size() + text.size() / 32);
    for (const char16_t c : text) {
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
        std::size_t end = pending_.size() & ~std::size_t{1};
        // A high surrogate waits for its low half.
        if (end >= 2 && textio::isHighSurrogate(
                            static_cast<char16_t>(static_cast<unsigned char>(pending_[end - 2]) |
                                                  (static_cast<unsigned char>(pending_[end - 1]) << 8))))
            end -= 2;
        return end;
    }
    if (!codec_) return textio::wholeUtf8Length(pending_);
    // What is held starts with a whole character, so the bytes can be
    // counted off from the front: a trail byte may look like a lead byte.
    std::size_t end = 0;
    while (end < pending_.size()) {
        const bool pair = textio::isCp932LeadByte(static_cast<unsigned char>(pending_[end]));
        if (pair && end + 1 == pending_.size()) break;
        end += pair ? 2 : 1;
    }
    return end;
}

EncodedRecordBuffer::EncodedRecordBuffer(std::ostream& target, OutputEncoding encoding)
    : target_(target), encoding_(encoding) {}

EncodedRecordBuffer::~EncodedRecordBuffer() {
    if (pending_.empty()) return;
    text_.clear();
    textio::appendUtf8AsUtf16(pending_, text_);
    bytes_.clear();
    textio::appendUtf16AsLittleEndianBytes(text_, bytes_);
    target_.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    target_.flush();
}

bool EncodedRecordBuffer::writeMark() {
    if (markWritten_) return true;
    markWritten_ = true;
    const std::string_view mark = byteOrderMarkOf(encoding_);
    target_.write(mark.data(), static_cast<std::streamsize>(mark.size()));
    return static_cast<bool>(target_);
}

EncodedRecordBuffer::int_type EncodedRecordBuffer::overflow(int_type c) {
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
    text_.clear();
    textio::appendUtf8AsUtf16(std::string_view(pending_).substr(0, whole), text_);
    pending_.erase(0, whole);
    bytes_.clear();
    textio::appendUtf16AsLittleEndianBytes(text_, bytes_);
    target_.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    return target_ ? n : 0;
}

int EncodedRecordBuffer::sync() {
    if (!writeMark()) return -1;
    target_.flush();
    return target_ ? 0 : -1;
}

}  // namespace numvora::cli
