/*
 * Converts output between UTF-8 or code page 932 bytes and UTF-16 text. textInEncoding handles a
 * complete text in one call, while RecordText takes bytes in arbitrary pieces and keeps an
 * unfinished character in pending_ between calls. Its decode is called for each piece, and finish
 * once at the end.
 */
#include "cli/output_text.h"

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
    textio::encodeReplacingUnholdable(codec, withCrLf, bytes);
    return bytes;
}

RecordText::RecordText(OutputEncoding encoding) {
    if (encoding == OutputEncoding::Cp932) codec_ = textio::makeCp932Codec();
}

void RecordText::decode(std::string_view bytes, std::u16string& out) {
    pending_.append(bytes);
    const std::size_t length = wholeLength();
    const std::string_view whole = std::string_view(pending_).substr(0, length);
    if (codec_) {
        codec_->decode(whole, out);
    } else {
        textio::appendUtf8AsUtf16(whole, out);
    }
    // Only now, since whole is a view into pending_ and erasing earlier would change the bytes
    // under it.
    pending_.erase(0, length);
}

void RecordText::finish(std::u16string& out) {
    if (codec_) {
        codec_->decode(pending_, out);
    } else {
        textio::appendUtf8AsUtf16(pending_, out);
    }
    pending_.clear();
}

std::size_t RecordText::wholeLength() const {
    if (!codec_) return textio::wholeUtf8Length(pending_);
    // What is held starts with a whole character, so the bytes can be
    // counted off from the front: a trail byte may look like a lead byte.
    std::size_t end = 0;
    // With a lead byte, its trail byte and another lead byte held, end moves to 2 and the loop
    // stops there, so the third byte waits for the next piece.
    while (end < pending_.size()) {
        const bool pair = textio::isCp932LeadByte(static_cast<unsigned char>(pending_[end]));
        if (pair && end + 1 == pending_.size()) break;
        end += pair ? 2 : 1;
    }
    return end;
}

}  // namespace numvora::cli
