#include "cli/record_writer.h"

#include <ostream>

#include "classify/captions.h"
#include "classify/result_line.h"
#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

constexpr std::size_t kFlushSize = std::size_t{1} << 20;
constexpr std::size_t kErrorTail = classify::kCaptionCount;

bool needsCsvQuotes(std::u16string_view field) {
    return field.find_first_of(u",\"\r\n") != std::u16string_view::npos;
}

std::u16string csvField(std::u16string_view field) {
    if (!needsCsvQuotes(field)) return std::u16string(field);
    std::u16string quoted = u"\"";
    for (const char16_t c : field) {
        if (c == u'"') quoted += u'"';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

// The two-line caption's inner break follows the output's line ends.
std::u16string withLineEnds(std::u16string_view text, OutputEncoding encoding) {
    std::u16string out(text);
    if (encoding == OutputEncoding::Utf8) {
        for (std::size_t at = out.find(u"\r\n"); at != std::u16string::npos; at = out.find(u"\r\n", at)) {
            out.erase(at, 1);
        }
    }
    return out;
}

constexpr bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

RecordWriter::RecordWriter(OutputFormat format, OutputEncoding encoding, textio::Cp932Codec& codec,
                           std::ostream& out)
    : format_(format), encoding_(encoding), codec_(codec), out_(out) {
    const std::u16string_view lineEnd = encoding_ == OutputEncoding::Utf8 ? u"\n" : u"\r\n";
    for (std::size_t i = 0; i < tails_.size(); ++i) {
        const std::u16string_view answer =
            i == kErrorTail ? classify::kErrorMark : classify::captionText(static_cast<classify::Code>(i));
        const std::u16string shown = withLineEnds(answer, encoding_);
        std::u16string tail = format_ == OutputFormat::List
                                  ? std::u16string(classify::kResultSeparator) + shown
                                  : u"," + csvField(shown);
        tail += lineEnd;
        tails_[i] = encodeText(tail);
    }
    buffer_.reserve(kFlushSize + 4096);
    if (format_ == OutputFormat::Csv) {
        buffer_ += encodeText(std::u16string(u"line,answer") + std::u16string(lineEnd));
    }
}

RecordWriter::~RecordWriter() = default;

std::string RecordWriter::encodeText(std::u16string_view text) {
    std::string bytes;
    if (encoding_ == OutputEncoding::Utf8) {
        textio::appendUtf16AsUtf8(text, bytes);
    } else if (codec_.encode(text, bytes)) {
        // Every caption and mark is code page 932 text; only a broken
        // build could get here.
        throw std::logic_error("an answer cannot be written in code page 932");
    }
    return bytes;
}

std::optional<char32_t> RecordWriter::appendLine(std::u16string_view line) {
    if (encoding_ == OutputEncoding::Utf8) {
        textio::appendUtf16AsUtf8(line, buffer_);
        return std::nullopt;
    }
    std::optional<char32_t> first;
    while (true) {
        const std::size_t mark = buffer_.size();
        const auto failure = codec_.encode(line, buffer_);
        if (!failure) return first;
        // Keep what came before the character, write "?" for it, go on.
        buffer_.resize(mark);
        codec_.encode(line.substr(0, failure->position), buffer_);
        buffer_ += '?';
        if (!first) first = failure->character;
        std::size_t skip = 1;
        if (isHighSurrogate(line[failure->position]) && failure->position + 1 < line.size() &&
            isLowSurrogate(line[failure->position + 1])) {
            skip = 2;
        }
        line.remove_prefix(failure->position + skip);
    }
}

std::optional<char32_t> RecordWriter::write(std::u16string_view line, std::optional<classify::Code> answer) {
    std::optional<char32_t> unwritable;
    if (format_ == OutputFormat::Csv && needsCsvQuotes(line)) {
        unwritable = appendLine(csvField(line));
    } else {
        unwritable = appendLine(line);
    }
    buffer_ += tails_[answer ? static_cast<std::size_t>(*answer) : kErrorTail];
    if (buffer_.size() >= kFlushSize) flush();
    return unwritable;
}

void RecordWriter::flush() {
    if (buffer_.empty()) return;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    if (!out_) throw OutputFailure("standard output cannot be written");
}

}  // namespace numvora::cli
