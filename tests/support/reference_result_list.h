// The saved result list as it is defined, plainly: each whole result line,
// CR LF, in code page 932, with "?" for each character that code page 932
// cannot hold.  Tests compare the program's encoder with it.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "textio/text_codec.h"

namespace numvora::testing_support {

struct ReferenceList {
    std::string bytes;
    std::size_t replaced = 0;   // characters written as "?"
    std::size_t firstLine = 0;  // of the first one, counted from 1
    char32_t firstCharacter = 0;
};

inline ReferenceList referenceResultList(std::span<const std::u16string> resultLines,
                                         textio::Cp932Codec& codec) {
    ReferenceList list;
    for (std::size_t i = 0; i < resultLines.size(); ++i) {
        const auto first =
            textio::encodeReplacingUnholdable(codec, resultLines[i], list.bytes, &list.replaced);
        if (first && list.firstLine == 0) {
            list.firstLine = i + 1;
            list.firstCharacter = first->character;
        }
        list.bytes += "\r\n";
    }
    return list;
}

}  // namespace numvora::testing_support
