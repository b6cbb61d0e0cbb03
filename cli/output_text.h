// The command's output between its two forms: text (UTF-8 inside the
// program, UTF-16 on a Windows console) and the bytes of the output
// encoding.  A console shows characters, so the records go to it as text
// again; a redirected stream gets the help and the messages in the records'
// encoding, so that a file holding both is of one encoding.
#pragma once

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "cli/output_encoding.h"
#include "textio/text_codec.h"

namespace numvora::cli {

// Text for people (UTF-8, LF line ends) as the bytes of encoding with its
// line ends: UTF-8 unchanged; UTF-8 or UTF-16 LE with CR LF, without a mark
// (the mark starts the records' stream, not each message); or code page 932
// with CR LF and "?" for each character that code page cannot hold, as in
// the records.  codec is used for code page 932 only.
std::string textInEncoding(std::string_view utf8, OutputEncoding encoding, textio::Cp932Codec& codec);

// The records' bytes as text again, piece by piece: a character whose
// bytes a piece ends inside waits for the rest of them, and the mark that
// starts a marked encoding's stream is not shown.
class RecordText {
public:
    explicit RecordText(OutputEncoding encoding);
    // Appends the text of the whole characters held so far to out.
    void decode(std::string_view bytes, std::u16string& out);
    // Appends whatever is still held (an unfinished character becomes U+FFFD).
    void finish(std::u16string& out);

private:
    std::size_t wholeLength() const;
    void append(std::string_view whole, std::u16string& out);

    OutputEncoding encoding_;
    std::unique_ptr<textio::Cp932Codec> codec_;  // code page 932's; none for the Unicode forms
    std::string_view markToSkip_;                // what is still to come of the mark
    std::string pending_;
};

// The records on their way out in a marked encoding: the mark at the first
// write or flush, and, for UTF-16, the records (made in UTF-8, whole
// characters by whole characters) in UTF-16 LE.  A write or flush that the
// target refuses fails this stream too.
class EncodedRecordBuffer final : public std::streambuf {
public:
    EncodedRecordBuffer(std::ostream& target, OutputEncoding encoding);
    EncodedRecordBuffer(const EncodedRecordBuffer&) = delete;
    EncodedRecordBuffer& operator=(const EncodedRecordBuffer&) = delete;
    // Writes an unfinished character that is left, as U+FFFD.
    ~EncodedRecordBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool writeMark();

    std::ostream& target_;
    OutputEncoding encoding_;
    bool markWritten_ = false;
    std::string pending_;  // UTF-8 of an unfinished character
    std::u16string text_;
    std::string bytes_;
};

}  // namespace numvora::cli
