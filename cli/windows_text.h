// The command's standard handles on Windows, and its arguments as Windows
// gives them (UTF-16).  Windows builds only.
//
// A console shows characters: the records, the help and the messages go to
// it as UTF-16 through WriteConsoleW, whatever the output encoding.  A
// redirected handle gets bytes: the records as they are, the help and the
// messages in the records' encoding with its line ends.
#pragma once

#include <windows.h>

#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output_text.h"
#include "cli/record_writer.h"
#include "cli/text_stream.h"
#include "textio/text_codec.h"

namespace numvora::cli {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);

// Whether the handle is a console (and not a file or a pipe).
bool isConsole(HANDLE handle);

// The encoding of what goes to the handle when the arguments choose none.
// A file or a pipe gets the ANSI code page's, as Windows' own tools write:
// code page 932 with CR LF where that is the ANSI code page (a Japanese
// Windows), else UTF-8.  A console shows characters either way, so it keeps
// UTF-8, which holds every character of the records.
OutputEncoding defaultEncodingFor(HANDLE handle);

// Writes text for people to a standard handle: UTF-16 to a console, the
// bytes of the output encoding otherwise.
class StandardHandleSink final : public TextSink {
public:
    StandardHandleSink(HANDLE handle, OutputEncoding encoding);
    bool write(std::string_view utf8) override;

private:
    bool writeBytes(std::string_view bytes);

    HANDLE handle_;
    bool console_;
    OutputEncoding encoding_;
    std::unique_ptr<textio::Cp932Codec> codec_;
};

// The records on their way to a console: their bytes, in the output
// encoding, shown as the characters they are.  A failed write fails the
// stream.
class ConsoleRecordBuffer final : public std::streambuf {
public:
    ConsoleRecordBuffer(HANDLE console, OutputEncoding encoding) : console_(console), text_(encoding) {}
    ConsoleRecordBuffer(const ConsoleRecordBuffer&) = delete;
    ConsoleRecordBuffer& operator=(const ConsoleRecordBuffer&) = delete;
    // Shows whatever is left, an unfinished character too.
    ~ConsoleRecordBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    HANDLE console_;
    RecordText text_;
    std::u16string shown_;
};

}  // namespace numvora::cli
