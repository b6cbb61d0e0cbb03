// Code page 932 through ICU.  ICU's "ibm-943_P15A-2003" table is Windows code
// page 932 (81 60 is U+FF5E, 87 40 is U+2460, 5C is U+005C) except for three
// control codes that IBM's table swaps (1A, 1C, 7F).  Bytes below 80 are
// therefore never given to ICU: they are ASCII in code page 932, and skipping
// the converter for them is also what makes plain number files fast.  Nor are
// the characters of cp932_equivalents.h, which ICU's table leaves out or
// maps only with fallbacks, which stay off.
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "textio/cp932_boundary.h"
#include "textio/cp932_equivalents.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

constexpr const char* kConverterName = "ibm-943_P15A-2003";

// The number of leading characters below U+0080, four at a time.
std::size_t asciiPrefixLength(std::u16string_view text) {
    std::size_t i = 0;
    while (i + 4 <= text.size()) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0xFF80FF80FF80FF80u) != 0) break;
        i += 4;
    }
    while (i < text.size() && text[i] < 0x80) ++i;
    return i;
}

// An invalid or unassigned byte sequence becomes U+FFFD.  (ICU's own
// substitute would be U+001A for a single byte, a control code that a
// reader could not tell from a real one.)  An unassigned pair whose second
// byte is ASCII is a broken lead byte followed by that character, which is
// kept, as Windows keeps it.
void substituteReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char* codeUnits,
                                    int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    UChar replacement[2] = {0xFFFD, 0};
    int32_t count = 1;
    if (length == 2 && static_cast<unsigned char>(codeUnits[1]) < 0x80) {
        replacement[1] = static_cast<unsigned char>(codeUnits[1]);
        count = 2;
    }
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, replacement, count, 0, status);
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

class IcuCp932Codec final : public Cp932Codec {
public:
    IcuCp932Codec() {
        UErrorCode status = U_ZERO_ERROR;
        converter_.reset(ucnv_open(kConverterName, &status));
        if (U_FAILURE(status) || !converter_) {
            throw std::runtime_error(std::string("code page 932 converter unavailable: ") +
                                     u_errorName(status));
        }
        ucnv_setToUCallBack(converter_.get(), substituteReplacementCharacter, nullptr, nullptr, nullptr,
                            &status);
        ucnv_setFromUCallBack(converter_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              &status);
        ucnv_setFallback(converter_.get(), false);  // no best-fit guesses: exact mappings only
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("code page 932 converter unusable: ") + u_errorName(status));
        }
    }

    void decode(std::string_view bytes, std::u16string& out) override {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t size = bytes.size();
        // Code page 932 gives at most one UTF-16 unit per byte.
        std::size_t written = out.size();
        out.resize(written + size);
        std::size_t i = 0;
        while (i < size) {
            char16_t* target = out.data() + written;
            const std::size_t asciiStart = i;
            // Eight bytes at a time while all are ASCII.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, data + i, 8);
                if ((word & 0x8080808080808080u) != 0) break;
                for (int k = 0; k < 8; ++k) target[k] = data[i + k];
                target += 8;
                i += 8;
            }
            while (i < size && data[i] < 0x80) *target++ = data[i++];
            written += i - asciiStart;
            if (i == size) break;
            if (isWindowsOnlyByte(data[i])) {
                out[written++] = windowsOnlyCharacter(data[i++]);
                continue;
            }
            // A run of non-ASCII characters; a lead byte takes its trail byte
            // along only when that is a valid trail, so a broken pair never
            // swallows the line end that follows it.
            std::size_t end = i;
            while (end < size && data[end] >= 0x80 && !isWindowsOnlyByte(data[end])) {
                end +=
                    (isCp932LeadByte(data[end]) && end + 1 < size && isCp932TrailByte(data[end + 1])) ? 2 : 1;
            }
            written = decodeRun(bytes.substr(i, end - i), out, written);
            i = end;
        }
        out.resize(written);
    }

    std::optional<EncodeFailure> encode(std::u16string_view text, std::string& out) override {
        const std::size_t size = text.size();
        std::size_t i = 0;
        while (i < size) {
            const std::size_t asciiEnd = i + asciiPrefixLength(text.substr(i));
            if (asciiEnd > i) {
                const std::size_t start = out.size();
                out.resize(start + (asciiEnd - i));
                char* target = out.data() + start;
                for (std::size_t k = i; k < asciiEnd; ++k) *target++ = static_cast<char>(text[k]);
                i = asciiEnd;
            }
            if (i == size) break;
            if (isWindowsOnlyCharacter(text[i])) {
                out.push_back(windowsOnlyByte(text[i++]));
                continue;
            }
            if (const Cp932Equivalent* equivalent = cp932EquivalentOf(text[i])) {
                appendCp932Bytes(*equivalent, out);
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < size && text[end] >= 0x80 && !isWindowsOnlyCharacter(text[end]) &&
                   cp932EquivalentOf(text[end]) == nullptr)
                ++end;
            if (auto failure = encodeRun(text.substr(i, end - i), out)) {
                failure->position += i;
                return failure;
            }
            i = end;
        }
        return std::nullopt;
    }

private:
    // Decodes run into out at written, where out has room for one unit per
    // byte of run; returns the new written count.
    std::size_t decodeRun(std::string_view run, std::u16string& out, std::size_t written) {
        ucnv_resetToUnicode(converter_.get());
        UChar* const targetStart = reinterpret_cast<UChar*>(out.data() + written);
        UChar* target = targetStart;
        const char* source = run.data();
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter_.get(), &target, targetStart + run.size(), &source, run.data() + run.size(),
                       nullptr, true, &status);
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("code page 932 decoding failed: ") + u_errorName(status));
        }
        return written + static_cast<std::size_t>(target - targetStart);
    }

    std::optional<EncodeFailure> encodeRun(std::u16string_view run, std::string& out) {
        ucnv_resetFromUnicode(converter_.get());
        const std::size_t start = out.size();
        out.resize(start + 2 * run.size());  // at most two bytes per UTF-16 unit
        char* target = out.data() + start;
        const UChar* const sourceStart = reinterpret_cast<const UChar*>(run.data());
        const UChar* source = sourceStart;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter_.get(), &target, out.data() + out.size(), &source,
                         sourceStart + run.size(), nullptr, true, &status);
        out.resize(static_cast<std::size_t>(target - out.data()));
        if (U_SUCCESS(status)) {
            // ICU leaves out default-ignorable characters that have no byte
            // (U+200B, U+FEFF, ...) and maps a few private-use characters one
            // way only, even with the stop callback.  Reading the bytes back
            // catches both, so no character is lost in silence.
            if (readsBackAs(std::string_view(out).substr(start), run)) return std::nullopt;
            return firstCharacterWithoutBytes(run);
        }

        UChar invalid[4];
        int8_t invalidLength = 4;
        UErrorCode ignored = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter_.get(), invalid, &invalidLength, &ignored);
        EncodeFailure failure;
        const auto consumed = static_cast<std::size_t>(source - sourceStart);
        failure.position = consumed >= static_cast<std::size_t>(invalidLength) && U_SUCCESS(ignored)
                               ? consumed - static_cast<std::size_t>(invalidLength)
                               : consumed;
        if (failure.position >= run.size()) failure.position = run.empty() ? 0 : run.size() - 1;
        failure.character = codePointAt(run, failure.position);
        return failure;
    }

    bool readsBackAs(std::string_view bytes, std::u16string_view expected) {
        scratch_.clear();
        scratch_.resize(bytes.size());
        scratch_.resize(decodeRun(bytes, scratch_, 0));
        return scratch_ == expected;
    }

    // The first character of run whose own bytes do not read back as itself.
    std::optional<EncodeFailure> firstCharacterWithoutBytes(std::u16string_view run) {
        std::string bytes;
        for (std::size_t i = 0; i < run.size();) {
            const std::u16string_view character = run.substr(i, startsSurrogatePair(run, i) ? 2 : 1);
            bytes.assign(4, '\0');
            char* target = bytes.data();
            const auto* source = reinterpret_cast<const UChar*>(character.data());
            UErrorCode status = U_ZERO_ERROR;
            ucnv_resetFromUnicode(converter_.get());
            ucnv_fromUnicode(converter_.get(), &target, bytes.data() + bytes.size(), &source,
                             source + character.size(), nullptr, true, &status);
            bytes.resize(static_cast<std::size_t>(target - bytes.data()));
            if (U_FAILURE(status) || !readsBackAs(bytes, character))
                return EncodeFailure{i, codePointAt(run, i)};
            i += character.size();
        }
        // Each character reads back alone but the whole run does not: report
        // its start rather than pass it.
        return EncodeFailure{0, run.empty() ? U'\0' : codePointAt(run, 0)};
    }

    ConverterHandle converter_;
    std::u16string scratch_;
};

}  // namespace

std::unique_ptr<Cp932Codec> makeCp932Codec() { return std::make_unique<IcuCp932Codec>(); }

}  // namespace numvora::textio
