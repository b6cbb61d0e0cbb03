#include "cli/windows_text.h"

#include <algorithm>
#include <climits>

#include "textio/unicode_forms.h"

namespace numvora::cli {
namespace {

// The platform's functions take int sizes and consoles want moderate pieces.
constexpr std::size_t kPieceUnits = 8192;

std::u16string utf16WithCrLf(std::string_view utf8) {
    std::u16string text;
    textio::appendUtf8AsUtf16(utf8, text);
    std::u16string out;
    out.reserve(text.size() + text.size() / 32);
    for (const char16_t c : text) {
        if (c == u'\n') out.push_back(u'\r');
        out.push_back(c);
    }
    return out;
}

// GB18030 is the only ANSI code page with characters outside the Basic
// Multilingual Plane.
constexpr UINT kGb18030 = 54936;

// One '?' for each character beyond the Basic Multilingual Plane, as for any
// other character the code page cannot hold (the platform would give one for
// each half of its surrogate pair).
std::u16string withoutSupplementaryCharacters(std::u16string text) {
    std::size_t to = 0;
    for (std::size_t from = 0; from < text.size(); ++from) {
        if (textio::startsSurrogatePair(text, from)) {
            text[to++] = u'?';
            ++from;
        } else {
            text[to++] = text[from];
        }
    }
    text.resize(to);
    return text;
}

// Where a piece of at most kPieceUnits starting at begin ends, never between
// the two halves of a surrogate pair.
std::size_t pieceEnd(std::u16string_view text, std::size_t begin) {
    std::size_t end = std::min(text.size(), begin + kPieceUnits);
    if (end < text.size() && end > begin + 1 && textio::isHighSurrogate(text[end - 1])) --end;
    return end;
}

}  // namespace

std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg;
        textio::appendUtf16AsUtf8(reinterpret_cast<const char16_t*>(argv[i]), arg);
        args.push_back(std::move(arg));
    }
    return args;
}

std::string textInCodePage(std::string_view utf8, UINT codePage) {
    std::u16string text = utf16WithCrLf(utf8);
    if (codePage == CP_UTF8) {
        // A system set to UTF-8 takes the text as it is (and the platform
        // allows no default character for it).
        std::string out;
        textio::appendUtf16AsUtf8(text, out);
        return out;
    }
    if (codePage != kGb18030) text = withoutSupplementaryCharacters(std::move(text));
    std::string out;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = pieceEnd(text, begin);
        const auto* wide = reinterpret_cast<const wchar_t*>(text.data() + begin);
        const int size = static_cast<int>(end - begin);
        const int needed =
            WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, size, nullptr, 0, "?", nullptr);
        if (needed > 0) {
            const std::size_t start = out.size();
            out.resize(start + static_cast<std::size_t>(needed));
            const int written = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, size,
                                                    out.data() + start, needed, "?", nullptr);
            out.resize(start + static_cast<std::size_t>(std::max(written, 0)));
        }
        begin = end;
    }
    return out;
}

StandardHandleSink::StandardHandleSink(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    console_ = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool StandardHandleSink::write(std::string_view utf8) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return false;
    return console_ ? writeToConsole(utf8) : writeBytes(textInCodePage(utf8, GetACP()));
}

bool StandardHandleSink::writeToConsole(std::string_view utf8) {
    // A console starts a new line at a line feed by itself.
    std::u16string text;
    textio::appendUtf8AsUtf16(utf8, text);
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = pieceEnd(text, begin);
        DWORD written = 0;
        if (!WriteConsoleW(handle_, text.data() + begin, static_cast<DWORD>(end - begin), &written,
                           nullptr) ||
            written == 0) {
            return false;
        }
        begin += std::min<std::size_t>(written, end - begin);
    }
    return true;
}

bool StandardHandleSink::writeBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), size, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace numvora::cli
