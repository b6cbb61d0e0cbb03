/*
 * Gathers stream output in one string and passes it to the sink on a flush, once 65536 bytes are
 * waiting, or at destruction; no put area is set, so each single character goes through overflow.
 */
#include "cli/text_stream.h"

#include "textio/utf8_boundary.h"

namespace numvora::cli {
namespace {

// Write once this much is waiting, even without a flush.
constexpr std::size_t kLargePiece = std::size_t{1} << 16;

}  // namespace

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
    const std::size_t length = all ? pending_.size() : textio::wholeUtf8Length(pending_);
    if (length == 0) return true;
    const bool written = sink_.write(std::string_view(pending_).substr(0, length));
    // Erased even when the write failed, so those bytes are dropped and not sent again; a cut
    // character's bytes move to the front, where the next append completes them.
    pending_.erase(0, length);
    return written;
}

}  // namespace numvora::cli
