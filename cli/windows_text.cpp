/*
 * Carries text and records to Windows handles. A console gets UTF-16 through writeToConsole, which
 * StandardHandleSink and ConsoleRecordBuffer share; other handles get bytes through writeBytes.
 * The sink asks once, when it is built, whether its handle is a console, and later writes follow
 * that answer. Both write loops go on after a partial write and take a success that wrote nothing
 * as a failure, since they would otherwise never end.
 */
#include "cli/windows_text.h"

#include <algorithm>
#include <climits>

#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

// The platform's functions take int sizes and consoles want moderate pieces.
constexpr std::size_t kPieceUnits = 8192;

// Where a piece of at most kPieceUnits starting at begin ends, never between
// the two halves of a surrogate pair.
std::size_t pieceEnd(std::u16string_view text, std::size_t begin) {
    std::size_t end = std::min(text.size(), begin + kPieceUnits);
    // With a pair at units 8191 and 8192, the first piece ends at 8191 and the next starts with
    // the pair. The middle test keeps a piece from becoming empty, which would stop the caller's
    // progress.
    if (end < text.size() && end > begin + 1 && textio::isHighSurrogate(text[end - 1])) --end;
    return end;
}

// A console starts a new line at a line feed by itself.
bool writeToConsole(HANDLE console, std::u16string_view text) {
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = pieceEnd(text, begin);
        DWORD written = 0;
        if (!WriteConsoleW(console, text.data() + begin, static_cast<DWORD>(end - begin), &written,
                           nullptr) ||
            written == 0) {
            return false;
        }
        begin += std::min<std::size_t>(written, end - begin);
    }
    return true;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg;
        // wchar_t is a UTF-16 unit on Windows, which is what the cast relies on.
        textio::appendUtf16AsUtf8(reinterpret_cast<const char16_t*>(argv[i]), arg);
        args.push_back(std::move(arg));
    }
    return args;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    // The mode is not used; the call succeeding is what tells a console.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

OutputEncoding defaultEncodingFor(HANDLE handle) {
    constexpr UINT kJapaneseCodePage = 932;
    return !isConsole(handle) && GetACP() == kJapaneseCodePage ? OutputEncoding::Cp932 : OutputEncoding::Utf8;
}

StandardHandleSink::StandardHandleSink(HANDLE handle, OutputEncoding encoding)
    : handle_(handle), console_(isConsole(handle)), encoding_(encoding) {
    // write dereferences codec_ under these same conditions, so the two must change together.
    if (!console_ && encoding != OutputEncoding::Utf8) codec_ = textio::makeCp932Codec();
}

bool StandardHandleSink::write(std::string_view utf8) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return false;
    if (console_) {
        std::u16string text;
        textio::appendUtf8AsUtf16(utf8, text);
        return writeToConsole(handle_, text);
    }
    if (encoding_ == OutputEncoding::Utf8) return writeBytes(utf8);
    return writeBytes(textInEncoding(utf8, encoding_, *codec_));
}

bool StandardHandleSink::writeBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        // Without the cap, a size of 4 GiB would become 0 as a DWORD.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), size, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

ConsoleRecordBuffer::~ConsoleRecordBuffer() {
    // finish appends, so text already shown must go first or it would appear twice.
    shown_.clear();
    text_.finish(shown_);
    writeToConsole(console_, shown_);
}

ConsoleRecordBuffer::int_type ConsoleRecordBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize ConsoleRecordBuffer::xsputn(const char* s, std::streamsize n) {
    shown_.clear();
    text_.decode(std::string_view(s, static_cast<std::size_t>(n)), shown_);
    // When s ends inside a character, shown_ may be empty; that succeeds without a console call,
    // and n counts the bytes text_ has taken.
    return writeToConsole(console_, shown_) ? n : 0;
}

}  // namespace numvora::cli
