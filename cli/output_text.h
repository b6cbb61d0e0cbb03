// The command's output between its two forms: text (UTF-8 inside the
// program, UTF-16 on a Windows console) and the bytes of the output
// encoding.  A console shows characters, so the records go to it as text
// again; a redirected stream gets the help and the messages in the records'
// encoding, so that a file holding both is of one encoding.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/record_writer.h"
#include "textio/text_codec.h"

namespace numvora::cli {

// Text for people (UTF-8, LF line ends) as the bytes of encoding with its
// line ends: UTF-8 unchanged, or code page 932 with CR LF and "?" for each
// character that code page cannot hold, as in the records.
std::string textInEncoding(std::string_view utf8, OutputEncoding encoding, textio::Cp932Codec& codec);

// The records' bytes as text again, piece by piece: a character whose
// bytes a piece ends inside waits for the rest of them.
class RecordText {
public:
    explicit RecordText(OutputEncoding encoding);
    // Appends the text of the whole characters held so far to out.
    void decode(std::string_view bytes, std::u16string& out);
    // Appends whatever is still held (an unfinished character becomes U+FFFD).
    void finish(std::u16string& out);

private:
    std::size_t wholeLength() const;

    std::unique_ptr<textio::Cp932Codec> codec_;  // code page 932's; none for UTF-8
    std::string pending_;
};

}  // namespace numvora::cli
