#include "cli/text_stream.h"

namespace numvora::cli {
namespace {

// Write once this much is waiting, even without a flush.
constexpr std::size_t kLargePiece = std::size_t{1} << 16;

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The number of bytes of the character that b starts (1 for a byte that
// starts none).
std::size_t sequenceLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2) return 2;
    return 1;
}

}  // namespace

std::size_t wholeCharacterLength(std::string_view utf8) {
    // Only the last three bytes can belong to an unfinished character.
    const std::size_t size = utf8.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto b = static_cast<unsigned char>(utf8[size - back]);
        if (isContinuation(b)) continue;
        return sequenceLength(b) > back ? size - back : size;
    }
    return size;
}

WholeCharacterBuffer::~WholeCharacterBuffer() { writePending(true); }

WholeCharacterBuffer::int_type WholeCharacterBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (pending_.size() >= kLargePiece && !writePending(false)) return traits_type::eof();
    return c;
}

std::streamsize WholeCharacterBuffer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.size() >= kLargePiece && !writePending(false)) return 0;
    return n;
}

int WholeCharacterBuffer::sync() { return writePending(false) ? 0 : -1; }

bool WholeCharacterBuffer::writePending(bool all) {
    const std::size_t length = all ? pending_.size() : wholeCharacterLength(pending_);
    if (length == 0) return true;
    const bool written = sink_.write(std::string_view(pending_).substr(0, length));
    pending_.erase(0, length);
    return written;
}

}  // namespace numvora::cli
