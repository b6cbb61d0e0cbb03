/*
 * Turns the bytes of an address book into cards with a name and telephone numbers. readVcards
 * settles the book's encoding once, splits it into physical lines, joins continued ones and hands
 * each parsed property to a BookReader, which tracks the open card and decodes values as they
 * come. Lines and properties are views into bytes held elsewhere; only decoded text is stored.
 * vcardHeadOf judges the first bytes alone, and HeadKeepingSource uses it to look ahead in a
 * stream, keeping what it read for whichever read call comes next.
 */
#include "textio/vcard_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "textio/unicode_forms.h"

namespace numvora::textio {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kBegin = "BEGIN:VCARD";

// ASCII only, so the bytes of multi-byte characters are left alone and no locale matters.
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes its length from a alone and would read
    // past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// An empty line counts as blank too, so a line that fails this test has a first character.
bool isBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), isBlank); }

// The input's lines, ended by CR LF, LF or CR, without their ends.
std::vector<std::string_view> physicalLines(std::string_view text) {
    // Views into text, which must outlive them. Empty lines are kept so that an index plus one is
    // the input's line number: "a\r\n\r\nb" gives "a", "" and "b". A line end at the very end adds
    // no further line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        const std::size_t endSize =
            text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        text.remove_prefix(end + endSize);
    }
    return lines;
}

struct Parameter {
    std::string_view name;   // empty for 2.1's bare parameter
    std::string_view value;  // without the quotes around it
};

// One property: [group.]NAME;PARAM...:VALUE.
struct Property {
    std::string_view name;
    std::vector<Parameter> parameters;
    std::string_view value;
    bool valid = false;  // a line without a colon is none
};

std::string_view unquoted(std::string_view value) {
    // The size test keeps a lone quote from being taken as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

Parameter parameterOf(std::string_view text) {
    // Only the first "=" separates, so a value may hold more of them.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {{}, text};
    return {text.substr(0, equals), unquoted(text.substr(equals + 1))};
}

// A colon or semicolon inside a quoted parameter value is not a separator.
Property propertyOf(std::string_view line) {
    // Cuts at each separator outside quotes until the first colon, which ends the head; later
    // colons belong to the value. "item1.TEL;TYPE=CELL:tel:090" gives the name TEL, the parameter
    // TYPE with CELL, and the value "tel:090". The views point into line. Scanning undecoded bytes
    // works for code page 932 as well, since the second byte of its characters is never below
    // 0x40, where the quote, colon and semicolon lie.
    Property property;
    bool quoted = false;
    std::size_t start = 0;
    bool named = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') quoted = !quoted;
        if (quoted || (c != ';' && c != ':')) continue;
        const std::string_view piece = line.substr(start, i - start);
        if (!named) {
            property.name = piece.substr(piece.find('.') == std::string_view::npos ? 0 : piece.find('.') + 1);
            named = true;
        } else {
            property.parameters.push_back(parameterOf(piece));
        }
        start = i + 1;
        if (c == ':') {
            property.value = line.substr(i + 1);
            property.valid = true;
            return property;
        }
    }
    return property;
}

bool isQuotedPrintable(const Property& property) {
    // Bare parameters have an empty name, so both spellings pass through the same test.
    return std::any_of(property.parameters.begin(), property.parameters.end(), [](const Parameter& p) {
        return (p.name.empty() || equalsIgnoringCase(p.name, "ENCODING")) &&
               equalsIgnoringCase(p.value, "QUOTED-PRINTABLE");
    });
}

// Parameters that say how the value is written, not what kind of number it is.
bool isEncodingWord(std::string_view bare) {
    for (const std::string_view word : {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"}) {
        if (equalsIgnoringCase(bare, word)) return true;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char u = upper(c);
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// "=XX" is the byte XX; any other "=" stays as written.
std::string quotedPrintableDecoded(std::string_view value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Both digits must lie within the value, so a "=" among the last two characters is copied
        // as it is. "=8E" becomes 8 * 16 + 14, the byte 0x8E.
        if (value[i] == '=' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
            hexValue(value[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2])));
            i += 2;
        } else {
            bytes.push_back(value[i]);
        }
    }
    return bytes;
}

enum class Charset { Book, Utf8, Cp932 };

Charset charsetOf(const Property& property) {
    for (const Parameter& p : property.parameters) {
        // A CHARSET with an unlisted name does not end the search; if no other parameter settles
        // it, the book's own encoding applies.
        if (!equalsIgnoringCase(p.name, "CHARSET")) continue;
        for (const std::string_view name :
             {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"}) {
            if (equalsIgnoringCase(p.value, name)) return Charset::Cp932;
        }
        if (equalsIgnoringCase(p.value, "UTF-8")) return Charset::Utf8;
    }
    return Charset::Book;
}

// Collects cards from properties given in the book's order. depth_ counts the BEGIN:VCARD lines
// still open: 0 is outside a card, 1 inside one, more inside a nested one whose properties are
// skipped. The codec is held by reference and must outlive the reader.
class BookReader {
public:
    BookReader(Cp932Codec& codec, bool utf8Book) : codec_(codec), utf8Book_(utf8Book) {}

    void property(const Property& property, std::size_t line) {
        if (equalsIgnoringCase(property.name, "BEGIN") && equalsIgnoringCase(property.value, "VCARD")) {
            if (depth_++ == 0) startCard();
            return;
        }
        if (depth_ == 0) return;
        if (equalsIgnoringCase(property.name, "END") && equalsIgnoringCase(property.value, "VCARD")) {
            if (--depth_ == 0) endCard();
            return;
        }
        if (depth_ > 1) return;  // a card inside a card (2.1's AGENT)
        if (equalsIgnoringCase(property.name, "FN")) {
            formattedName_ = unescaped(text(property));
        } else if (equalsIgnoringCase(property.name, "N")) {
            // Kept with its escapes, because joinedName has to tell an escaped semicolon from one
            // that separates parts.
            nameParts_ = text(property);
        } else if (equalsIgnoringCase(property.name, "TEL")) {
            telephone(property, line);
        }
    }

    std::vector<VcardCard> finish() {
        // A card still open when the input ends is delivered with what it has so far.
        if (depth_ > 0) endCard();
        return std::move(cards_);
    }

private:
    void startCard() {
        // endCard moves card_ away, so it needs a fresh value before the next card fills it.
        card_ = VcardCard{};
        formattedName_.clear();
        nameParts_.clear();
    }

    void endCard() {
        depth_ = 0;
        card_.name = formattedName_.empty() ? joinedName(nameParts_) : formattedName_;
        cards_.push_back(std::move(card_));
    }

    void telephone(const Property& property, std::size_t line) {
        VcardTelephone tel;
        tel.line = line;
        for (const Parameter& p : property.parameters) {
            // A bare parameter counts as a type unless it names an encoding: in
            // "TEL;CELL;QUOTED-PRINTABLE:" only CELL is kept.
            const bool type = p.name.empty() ? !isEncodingWord(p.value) : equalsIgnoringCase(p.name, "TYPE");
            if (!type) continue;
            if (!tel.type.empty()) tel.type.push_back(u',');
            appendUtf8AsUtf16(p.value, tel.type);
        }
        tel.number = text(property);
        // Setting bit 0x20 folds an ASCII capital to its small letter, so "TEL:" and "Tel:" match
        // as well. The size test guards the four accesses.
        if (tel.number.size() >= 4 && (tel.number[0] | 0x20) == u't' && (tel.number[1] | 0x20) == u'e' &&
            (tel.number[2] | 0x20) == u'l' && tel.number[3] == u':') {
            tel.number.erase(0, 4);
        }
        card_.telephones.push_back(std::move(tel));
    }

    // The value's text, its escapes still in it.
    std::u16string text(const Property& property) {
        // Quoted-printable is undone first because it encodes bytes, and a character may span
        // several of them. Escapes must wait until after the charset step: in code page 932 the
        // second byte of a character can be 0x5C, the backslash.
        const std::string decoded = isQuotedPrintable(property) ? quotedPrintableDecoded(property.value)
                                                                : std::string(property.value);
        const Charset charset = charsetOf(property);
        std::u16string out;
        if (charset == Charset::Cp932 || (charset == Charset::Book && !utf8Book_)) {
            codec_.decode(decoded, out);
        } else {
            appendUtf8AsUtf16(decoded, out);
        }
        return out;
    }

    // "\n" is a line break; a backslash before any other character stands
    // for that character.
    static std::u16string unescaped(std::u16string_view text) {
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A backslash at the very end has nothing to escape and is kept.
            if (text[i] == u'\\' && i + 1 < text.size()) {
                ++i;
                out.push_back(text[i] == u'n' || text[i] == u'N' ? u'\n' : text[i]);
            } else {
                out.push_back(text[i]);
            }
        }
        return out;
    }

    // Family;Given;Additional;Prefixes;Suffixes.
    static std::u16string joinedName(std::u16string_view n) {
        std::array<std::u16string, 5> parts;
        std::size_t part = 0;
        std::size_t start = 0;
        // Running to i == n.size() closes the last part, which no semicolon follows.
        // "Smith;John;;Dr.;" gives Smith, John, an empty part, Dr. and another empty one, and is
        // joined as "Dr. John Smith". Parts that are absent stay empty, and anything after the
        // fifth is ignored.
        for (std::size_t i = 0; i <= n.size() && part < parts.size(); ++i) {
            if (i < n.size() && (n[i] != u';' || (i > 0 && n[i - 1] == u'\\'))) continue;
            parts[part++] = unescaped(n.substr(start, i - start));
            start = i + 1;
        }
        const auto& [family, given, additional, prefix, suffix] = parts;
        // Kana, kanji and full-width forms: a name written in Japanese.
        const bool japanese = std::any_of(n.begin(), n.end(), [](char16_t c) { return c >= 0x3000; });
        const std::array<const std::u16string*, 5> order =
            japanese ? std::array{&prefix, &family, &given, &additional, &suffix}
                     : std::array{&prefix, &given, &additional, &family, &suffix};
        std::u16string name;
        for (const std::u16string* p : order) {
            if (p->empty()) continue;
            if (!name.empty()) name.push_back(u' ');
            name += *p;
        }
        return name;
    }

    Cp932Codec& codec_;
    bool utf8Book_;
    int depth_ = 0;
    VcardCard card_;
    std::u16string formattedName_;
    std::u16string nameParts_;
    std::vector<VcardCard> cards_;
};

}  // namespace

VcardHead vcardHeadOf(std::string_view head) {
    // An empty head also lands here, as it is a start of the mark.
    if (head.size() < kUtf8Mark.size() && kUtf8Mark.starts_with(head)) return VcardHead::Undecided;
    const std::string_view rest = head.substr(head.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0);
    // Only as much as has arrived is compared: "beg" matches so far and stays undecided, while
    // "bex" is already refused.
    const std::size_t compared = std::min(rest.size(), kBegin.size());
    if (!equalsIgnoringCase(rest.substr(0, compared), kBegin.substr(0, compared))) return VcardHead::NotVcard;
    return compared == kBegin.size() ? VcardHead::Vcard : VcardHead::Undecided;
}

std::vector<VcardCard> readVcards(std::string_view book, Cp932Codec& codec) {
    if (book.starts_with(kUtf8Mark)) book.remove_prefix(kUtf8Mark.size());
    // The mark is removed beforehand so that it does not stand before the first BEGIN. The whole
    // book is checked, because one ill-formed sequence switches all values without a known CHARSET
    // to code page 932.
    BookReader reader(codec, isWellFormedUtf8(book, false));
    const std::vector<std::string_view> lines = physicalLines(book);
    for (std::size_t i = 0; i < lines.size();) {
        const std::size_t first = i;
        std::string logical(lines[i++]);
        if (isBlankLine(logical)) continue;
        for (; i < lines.size() && !isBlankLine(lines[i]); ++i) {
            // Tested before folding, so that a leading blank after a soft line break stays part of
            // the value. The property is parsed again on each round because the joined line has
            // grown.
            if (logical.ends_with('=') && isQuotedPrintable(propertyOf(logical))) {
                logical.pop_back();  // a soft line break: nothing stands between the two
                logical.append(lines[i]);
            } else if (isBlank(lines[i].front())) {
                logical.append(lines[i].substr(1));
            } else {
                break;
            }
        }
        // The property's views point into logical, which lasts for this round only; the reader has
        // to take its copies during the call.
        const Property property = propertyOf(logical);
        if (property.valid) reader.property(property, first + 1);
    }
    return reader.finish();
}

bool HeadKeepingSource::startsVcard() {
    // A piece as large as the readers after take, so that the look costs
    // no extra read on a file.
    constexpr std::size_t kPiece = std::size_t{1} << 17;
    VcardHead head = vcardHeadOf(kept_);
    while (head == VcardHead::Undecided && !ended_) {
        const std::size_t before = kept_.size();
        // Grown by a whole piece to read into, then cut back to what arrived, so kept_ holds only
        // real input. A short read is enough if it decides the matter.
        kept_.resize(before + kPiece);
        const std::size_t got = source_.read(std::span<char>(kept_.data() + before, kPiece));
        kept_.resize(before + got);
        ended_ = got == 0;
        head = vcardHeadOf(kept_);
    }
    // Input that ends while still undecided is no vCard.
    return head == VcardHead::Vcard;
}

std::string HeadKeepingSource::readAll() {
    std::string all = std::move(kept_);
    // A moved-from string has an unspecified value, and read relies on kept_ being empty once its
    // bytes are handed out.
    kept_.clear();
    std::array<char, 1 << 16> piece{};
    // Once the end has been seen the source is not asked again.
    while (!ended_) {
        const std::size_t got = source_.read(piece);
        ended_ = got == 0;
        all.append(piece.data(), got);
    }
    return all;
}

std::size_t HeadKeepingSource::read(std::span<char> buffer) {
    // Kept bytes are given out alone, without topping up from the source, so a call may return
    // less than the buffer holds although more input follows.
    if (kept_.empty()) return ended_ ? 0 : source_.read(buffer);
    const std::size_t size = std::min(buffer.size(), kept_.size());
    std::copy_n(kept_.begin(), size, buffer.begin());
    kept_.erase(0, size);
    return size;
}

}  // namespace numvora::textio
