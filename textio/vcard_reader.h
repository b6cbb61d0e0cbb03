// Reading an address book in vCard form (versions 2.1, 3.0 and 4.0), as
// phones and address programs export it, for the telephone numbers it holds:
//   - a line end followed by a blank or a tab continues the line (the blank
//     is dropped); under quoted-printable, a line ending in "=" goes on with
//     the next line whatever it starts with (2.1's soft line break);
//   - a value is quoted-printable under ENCODING=QUOTED-PRINTABLE or 2.1's
//     bare QUOTED-PRINTABLE parameter;
//   - a value's bytes are code page 932 under CHARSET=SHIFT_JIS (or another
//     name of it), UTF-8 under CHARSET=UTF-8, and otherwise in the book's
//     own encoding: UTF-8 when the whole book is well-formed UTF-8, code
//     page 932 (a Japanese phone's raw Shift_JIS) when it is not;
//   - names and parameters match in any case; a group ("item1.TEL") is
//     dropped.
// Only BEGIN, END, FN, N and TEL are read; every other property and every
// line outside a card is passed over.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/line_reader.h"
#include "textio/text_codec.h"

namespace numvora::textio {

// What an input's first bytes say.
enum class VcardHead {
    Vcard,  // BEGIN:VCARD (in any case), after an optional UTF-8 byte-order mark
    NotVcard,
    Undecided,  // head is a shorter start of that
};

VcardHead vcardHeadOf(std::string_view head);

struct VcardTelephone {
    // The TYPE parameters' values and 2.1's bare parameters (CELL, VOICE),
    // as written and in their order, joined by ",": "CELL", "HOME,VOICE".
    std::u16string type;
    // The value as written, without the "tel:" of a 4.0 URI.
    std::u16string number;
    std::size_t line = 0;  // the input's line where the property starts, from 1
    bool operator==(const VcardTelephone&) const = default;
};

struct VcardCard {
    // FN, else N's parts joined: family name first for a Japanese name
    // ("山田 太郎"), in the Western order otherwise ("Dr. John Smith").
    std::u16string name;
    std::vector<VcardTelephone> telephones;
    bool operator==(const VcardCard&) const = default;
};

// Every card of a whole address book (its byte-order mark included), in
// order; a card that is not ended by END:VCARD ends with the book.
std::vector<VcardCard> readVcards(std::string_view book, Cp932Codec& codec);

// A source whose first bytes can be looked at before it is read: whoever
// reads it afterwards gets those bytes first, then the rest as it comes.
class HeadKeepingSource final : public ByteSource {
public:
    explicit HeadKeepingSource(ByteSource& source) : source_(source) {}

    // Reads only as much as the decision needs (a terminal's first line
    // decides it).  Throws ReadFailure.
    bool startsVcard();
    // The whole input, from its first byte.  Throws ReadFailure.
    std::string readAll();

    std::size_t read(std::span<char> buffer) override;
    bool wouldWait() override { return kept_.empty() && source_.wouldWait(); }
    bool isTerminal() override { return source_.isTerminal(); }

private:
    ByteSource& source_;
    std::string kept_;  // read by the look, not yet read again
    bool ended_ = false;
};

}  // namespace numvora::textio
