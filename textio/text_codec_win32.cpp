// Code page 932 through the platform's own conversion (MultiByteToWideChar,
// WideCharToMultiByte), for Windows builds that have no ICU.
//
// Both directions are asked to fail rather than guess: decoding with
// MB_ERR_INVALID_CHARS, encoding with WC_NO_BEST_FIT_CHARS and the
// used-default report, so that an unmappable character is found and named
// instead of turning silently into '?' or a look-alike.  The few characters
// that other systems type where code page 932 has its own (cp932_equivalents.h)
// are written from that table before the platform's conversion, as on Linux.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "textio/cp932_boundary.h"
#include "textio/cp932_equivalents.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

constexpr UINT kCodePage = 932;
constexpr char16_t kReplacement = u'\uFFFD';
// Conversions run over pieces of at most this many units, so that sizes stay
// far inside the int that the platform functions take, and a piece with one
// bad byte is the only one that takes the slow road.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;

// Appends the decoded bytes; false (out unchanged) when they hold an invalid
// or unassigned sequence.
bool tryDecode(std::string_view bytes, std::u16string& out) {
    if (bytes.empty()) return true;
    const int inSize = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), inSize, nullptr, 0);
    if (needed <= 0) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    const int written = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), inSize,
                                            reinterpret_cast<wchar_t*>(out.data() + start), needed);
    if (written != needed) {
        out.resize(start);
        return false;
    }
    return true;
}

// Character by character: a lead byte with a valid trail byte is one
// character; an invalid or unassigned character becomes one replacement
// character, and a lead byte without a valid trail byte becomes one by itself
// (the byte after it starts the next character, so a line end is never
// swallowed).  An unassigned pair whose second byte is ASCII is a broken lead
// byte and then that character, which is kept.
void decodeByCharacter(std::string_view bytes, std::u16string& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (isWindowsOnlyByte(b)) {  // not every version of the platform maps them
            out.push_back(windowsOnlyCharacter(b));
            ++i;
            continue;
        }
        std::size_t length = 1;
        if (isCp932LeadByte(b)) {
            if (i + 1 >= bytes.size() || !isCp932TrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
                out.push_back(kReplacement);
                ++i;
                continue;
            }
            length = 2;
        }
        if (!tryDecode(bytes.substr(i, length), out)) {
            out.push_back(kReplacement);
            if (length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0x80) length = 1;
        }
        i += length;
    }
}

// The end of the next piece of bytes starting at begin (a character
// boundary): at most kPieceSize bytes on, at a character boundary.
std::size_t pieceEnd(std::string_view bytes, std::size_t begin) {
    if (bytes.size() - begin <= kPieceSize) return bytes.size();
    return begin + wholeCp932Length(bytes.substr(begin, kPieceSize));
}

// Appends the code page 932 bytes; false when a character has no exact
// equivalent (out unchanged).
bool tryEncode(std::u16string_view text, std::string& out) {
    if (text.empty()) return true;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int inSize = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int needed =
        WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, inSize, nullptr, 0, nullptr, &usedDefault);
    if (needed <= 0 || usedDefault) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(needed));
    const int written = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, inSize, out.data() + start,
                                            needed, nullptr, &usedDefault);
    if (written != needed || usedDefault) {
        out.resize(start);
        return false;
    }
    return true;
}

// The first character of text that code page 932 cannot hold, found one
// character (a surrogate pair counting as one) at a time; appends the bytes
// of the characters before it.
std::optional<EncodeFailure> encodeByCharacter(std::u16string_view text, std::size_t offset,
                                               std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (isWindowsOnlyCharacter(c)) {  // not every version of the platform maps them
            out.push_back(windowsOnlyByte(c));
            ++i;
            continue;
        }
        if (startsSurrogatePair(text, i)) {
            // No character outside the Basic Multilingual Plane is in code page 932.
            return EncodeFailure{offset + i, codePointAt(text, i)};
        }
        if (isHighSurrogate(c) || isLowSurrogate(c) || !tryEncode(text.substr(i, 1), out)) {
            return EncodeFailure{offset + i, c};
        }
        ++i;
    }
    return std::nullopt;
}

// Appends the bytes of text, which starts at offset in the text given to
// encode, in pieces that the platform converts.
std::optional<EncodeFailure> encodeByPlatform(std::u16string_view text, std::size_t offset,
                                              std::string& out) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin + kPieceSize < text.size() ? begin + kPieceSize : text.size();
        if (end < text.size() && isLowSurrogate(text[end])) --end;  // keep a pair together
        const std::u16string_view piece = text.substr(begin, end - begin);
        if (!tryEncode(piece, out)) {
            if (auto failure = encodeByCharacter(piece, offset + begin, out)) return failure;
        }
        begin = end;
    }
    return std::nullopt;
}

class Win32Cp932Codec final : public Cp932Codec {
public:
    void decode(std::string_view bytes, std::u16string& out) override {
        std::size_t begin = 0;
        while (begin < bytes.size()) {
            const std::size_t end = pieceEnd(bytes, begin);
            const std::string_view piece = bytes.substr(begin, end - begin);
            if (!tryDecode(piece, out)) decodeByCharacter(piece, out);
            begin = end;
        }
    }

    // The characters of cp932_equivalents.h are written from the table; the
    // platform converts the text between them.
    std::optional<EncodeFailure> encode(std::u16string_view text, std::string& out) override {
        std::size_t begin = 0;
        while (true) {
            std::size_t end = begin;
            while (end < text.size() && cp932EquivalentOf(text[end]) == nullptr) ++end;
            if (auto failure = encodeByPlatform(text.substr(begin, end - begin), begin, out)) return failure;
            if (end == text.size()) return std::nullopt;
            appendCp932Bytes(*cp932EquivalentOf(text[end]), out);
            begin = end + 1;
        }
    }
};

}  // namespace

std::unique_ptr<Cp932Codec> makeCp932Codec() { return std::make_unique<Win32Cp932Codec>(); }

}  // namespace numvora::textio
