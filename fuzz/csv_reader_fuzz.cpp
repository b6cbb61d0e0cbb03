// Fuzz target: the CSV reader on arbitrary bytes.
//
// Input layout: byte 0 picks the delimiter (bits 0-1: default, comma,
// semicolon, tab), the reading of input without a byte-order mark (bit 2:
// code page 932 or UTF-8; how it is judged is the line reader's target's
// matter) and seeds the sizes of the pieces fed to the reader; the rest are
// the file's bytes.
//
// Properties: no crash; reading the bytes piece by piece, cut anywhere,
// with a small limit gives the records of one reading of the whole, a
// record coming in parts only when its fields hold more than the limit, and
// no part holding more than twice the limit and a piece; records start on
// lines that only grow; read keeping the bytes of lines that come back
// unchanged (the records of such lines hold their bytes, split as they are)
// gives the same records; and every record written again as CSV (its fields
// quoted where they need it) reads back as the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "textio/cp932_round_trip.h"
#include "textio/csv_reader.h"
#include "textio/line_reader.h"
#include "textio/text_codec.h"
#include "textio/unicode_forms.h"

namespace {

using namespace numvora::textio;

using numvora::fuzz::require;

struct Record {
    std::vector<std::u16string> fields;
    std::size_t firstLine = 0;
    bool unclosed = false;
    int parts = 0;
};

struct Collected final : CsvRecordSink {
    explicit Collected(Cp932Codec& codec) : codec(codec) {}
    void record(const CsvRecordPart& given) override {
        require(!given.kept || (given.firstPart && given.lastPart), "a record in parts is kept");
        std::u16string text;
        std::vector<std::size_t> ends;
        const CsvRecordPart part = asText(given, codec, text, ends);
        if (part.firstPart) current = Record{{}, part.firstLine, false, 0};
        ++current.parts;
        largestPart = std::max(largestPart, part.text.size());
        for (std::size_t i = 0; i < part.fieldCount(); ++i) {
            if (i == 0 && part.continuesField) {
                require(!current.fields.empty(), "a part continues a field that is not there");
                current.fields.back() += part.field(i);
            } else {
                current.fields.emplace_back(part.field(i));
            }
        }
        if (part.lastPart) {
            current.unclosed = part.unclosedQuoteLine.has_value();
            records.push_back(current);
        }
    }
    Cp932Codec& codec;
    std::vector<Record> records;
    Record current;
    std::size_t largestPart = 0;
};

// Learnt once: it asks the converter of every character.
const Cp932RoundTrip& learntRoundTrip() {
    static const Cp932RoundTrip learnt(*makeCp932Codec());
    return learnt;
}

std::vector<Record> read(std::string_view bytes, std::optional<char16_t> delimiter, UnmarkedReading unmarked,
                         std::size_t lineLimit, std::size_t recordLimit,
                         const std::vector<std::size_t>& pieces, std::size_t* largestPart = nullptr,
                         bool keepBytes = false) {
    auto codec = makeCp932Codec();
    LineChunkReader lines(*codec, lineLimit, unmarked);
    lines.reportLineEnds();
    if (keepBytes) lines.keepBytes(learntRoundTrip());
    Collected collected(*codec);
    CsvReader reader(lines, delimiter, collected, recordLimit);
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t size = std::min(pieces[i % pieces.size()], bytes.size() - at);
        lines.feed(bytes.substr(at, size), reader);
        at += size;
    }
    lines.finish(reader);
    reader.finish();
    if (largestPart != nullptr) *largestPart = collected.largestPart;
    return std::move(collected.records);
}

bool sameFields(const std::vector<Record>& a, const std::vector<Record>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].fields != b[i].fields || a[i].firstLine != b[i].firstLine || a[i].unclosed != b[i].unclosed)
            return false;
    }
    return true;
}

bool holdsSurrogate(const std::vector<std::u16string>& fields) {
    for (const auto& field : fields) {
        for (const char16_t c : field) {
            if (c >= 0xD800 && c <= 0xDFFF) return true;
        }
    }
    return false;
}

// The record as CSV in UTF-8 with commas: quoted where a field holds a
// comma, a quote or a line end, and a lone empty field quoted so that it is
// not an empty line.
std::string written(const std::vector<std::u16string>& fields) {
    std::u16string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += u',';
        const std::u16string& field = fields[i];
        const bool quoted =
            field.find_first_of(u",\"\r\n") != std::u16string::npos || (fields.size() == 1 && field.empty());
        if (!quoted) {
            text += field;
            continue;
        }
        text += u'"';
        for (const char16_t c : field) {
            if (c == u'"') text += u'"';
            text += c;
        }
        text += u'"';
    }
    std::string bytes = "\xEF\xBB\xBF";
    appendUtf16AsUtf8(text, bytes);
    return bytes + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::optional<char16_t> delimiters[] = {std::nullopt, u',', u';', u'\t'};
    const std::optional<char16_t> delimiter = delimiters[control & 3];
    const UnmarkedReading unmarked = (control & 4) != 0 ? UnmarkedReading::Utf8 : UnmarkedReading::Cp932;

    // The line limit is the same in both readings: a line longer than it is
    // read in the input's encoding, one within it in the encoding it was
    // written in (the line reader's target holds that to the pieces).
    constexpr std::size_t kLimit = 16;
    const std::vector<Record> whole =
        read(bytes, delimiter, unmarked, kLimit, kNoLineLimit, {bytes.size() + 1});
    const std::vector<std::size_t> pieces = {1u + (control >> 3) % 7, 3, 1, 64, 5};
    std::size_t largestPart = 0;
    const std::vector<Record> piecewise =
        read(bytes, delimiter, unmarked, kLimit, kLimit, pieces, &largestPart);
    require(sameFields(whole, piecewise), "pieces and a small limit give other records");
    const std::vector<Record> kept =
        read(bytes, delimiter, unmarked, kLimit, kNoLineLimit, pieces, nullptr, true);
    require(sameFields(whole, kept), "records of kept bytes read otherwise");
    // Held up to the limit, then a line or a piece of one: the line reader
    // holds up to three bytes a code unit (UTF-8) over its limit, and a piece;
    // and a line end inside quotes.
    require(largestPart <= 4 * kLimit + 64 + 2, "a part holds more than the limit and a piece");
    std::size_t lastLine = 0;
    for (const Record& record : piecewise) {
        std::size_t length = 0;
        for (const auto& field : record.fields) length += field.size();
        require(record.parts == 1 || length > kLimit, "a record within the limit came in parts");
        require(record.firstLine > lastLine, "records do not start on later lines");
        lastLine = record.firstLine;
    }
    for (const Record& record : whole) {
        if (record.unclosed || holdsSurrogate(record.fields)) continue;
        const std::vector<Record> again =
            read(written(record.fields), u',', UnmarkedReading::Auto, kNoLineLimit, kNoLineLimit, {1u << 20});
        require(again.size() == 1 && again[0].fields == record.fields,
                "a record written again reads otherwise");
    }
    return 0;
}
