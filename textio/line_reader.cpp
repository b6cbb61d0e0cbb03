#include "textio/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// CR, CR LF and a lone LF each end a line; a line end at the very end of the
// text starts no further line.
void splitInto(std::u16string_view text, Spans& spans) {
    spans.clear();
    const std::size_t size = text.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        spans.emplace_back(start, i - start);
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < size) spans.emplace_back(start, size - start);
}

std::string errnoReason(int error, const char* fallback) {
    return error != 0 ? std::generic_category().message(error) : std::string(fallback);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

}  // namespace

Lines splitLines(std::u16string text) {
    Lines lines;
    lines.text_ = std::move(text);
    splitInto(lines.text_, lines.spans_);
    return lines;
}

Lines decodeLines(std::string_view bytes, Cp932Codec& codec) {
    std::u16string text;
    text.reserve(bytes.size());
    if (bytes.starts_with(kUtf8Mark)) {
        appendUtf8AsUtf16(bytes.substr(kUtf8Mark.size()), text);
    } else if (bytes.starts_with(kUtf16LEMark)) {
        appendUtf16BytesAsUtf16(bytes.substr(kUtf16LEMark.size()), false, text);
    } else if (bytes.starts_with(kUtf16BEMark)) {
        appendUtf16BytesAsUtf16(bytes.substr(kUtf16BEMark.size()), true, text);
    } else {
        codec.decode(bytes, text);
    }
    return splitLines(std::move(text));
}

std::ifstream openForReading(const std::filesystem::path& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw ReadFailure(std::make_error_code(std::errc::is_a_directory).message());
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ReadFailure(errnoReason(errno, "cannot be opened"));
    return in;
}

std::string lastReadFailureReason() { return errnoReason(errno, "read error"); }

Lines readLines(const std::filesystem::path& path, Cp932Codec& codec) {
    std::ifstream in = openForReading(path);
    std::string bytes;
    std::string chunk(1 << 16, '\0');
    errno = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw ReadFailure(lastReadFailureReason());
    return decodeLines(bytes, codec);
}

const Lines& LineChunkReader::feed(std::string_view bytes) {
    pending_.append(bytes);
    decideEncoding(false);
    lines_.text_.clear();
    lines_.spans_.clear();
    if (encoding_ == Encoding::Undecided) return lines_;

    // Decode only up to the last complete line end.  A CR at the very end
    // waits, since an LF in the next piece belongs to it.
    const bool wide = encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE;
    const std::size_t unitSize = wide ? 2 : 1;
    const std::size_t units = pending_.size() / unitSize;
    auto unitAt = [&](std::size_t k) -> unsigned {
        const auto* p = reinterpret_cast<const unsigned char*>(pending_.data()) + k * unitSize;
        if (!wide) return p[0];
        return encoding_ == Encoding::Utf16LE ? (p[1] << 8) | p[0] : (p[0] << 8) | p[1];
    };
    std::size_t limit = units;
    if (limit > 0 && unitAt(limit - 1) == '\r') --limit;
    std::size_t cut = 0;
    if (!wide) {
        const auto it = std::find_if(pending_.rbegin() + static_cast<std::ptrdiff_t>(units - limit),
                                     pending_.rend(), [](char c) { return c == '\r' || c == '\n'; });
        cut = static_cast<std::size_t>(pending_.rend() - it);
    } else {
        for (std::size_t k = limit; k > 0; --k) {
            const unsigned u = unitAt(k - 1);
            if (u == '\r' || u == '\n') {
                cut = k;
                break;
            }
        }
    }
    if (cut > 0) decodeAndSplit(cut * unitSize);
    return lines_;
}

const Lines& LineChunkReader::finish() {
    decideEncoding(true);
    lines_.text_.clear();
    lines_.spans_.clear();
    decodeAndSplit(pending_.size());
    return lines_;
}

void LineChunkReader::decideEncoding(bool atEnd) {
    if (encoding_ != Encoding::Undecided) return;
    const std::string_view head = pending_;
    std::size_t markSize = 0;
    if (head.starts_with(kUtf8Mark)) {
        encoding_ = Encoding::Utf8;
        markSize = kUtf8Mark.size();
    } else if (head.starts_with(kUtf16LEMark)) {
        encoding_ = Encoding::Utf16LE;
        markSize = kUtf16LEMark.size();
    } else if (head.starts_with(kUtf16BEMark)) {
        encoding_ = Encoding::Utf16BE;
        markSize = kUtf16BEMark.size();
    } else {
        const bool couldStillBeAMark =
            kUtf8Mark.starts_with(head) || kUtf16LEMark.starts_with(head) || kUtf16BEMark.starts_with(head);
        if (couldStillBeAMark && !atEnd) return;
        encoding_ = Encoding::Cp932;
    }
    pending_.erase(0, markSize);
}

void LineChunkReader::decodeAndSplit(std::size_t byteCount) {
    const std::string_view bytes = std::string_view(pending_).substr(0, byteCount);
    switch (encoding_) {
        case Encoding::Utf8: appendUtf8AsUtf16(bytes, lines_.text_); break;
        case Encoding::Utf16LE: appendUtf16BytesAsUtf16(bytes, false, lines_.text_); break;
        case Encoding::Utf16BE: appendUtf16BytesAsUtf16(bytes, true, lines_.text_); break;
        case Encoding::Cp932:
        case Encoding::Undecided: codec_.decode(bytes, lines_.text_); break;
    }
    pending_.erase(0, byteCount);
    splitInto(lines_.text_, lines_.spans_);
}

}  // namespace numvora::textio
