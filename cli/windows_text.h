// Text for people on Windows, and the command's arguments as Windows gives
// them (UTF-16).  Windows builds only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/text_stream.h"

namespace numvora::cli {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> utf8Arguments(int argc, const wchar_t* const* argv);

// UTF-8 text in a code page, line feeds as CR LF; a character that the code
// page cannot hold becomes '?' (no look-alike of it).
std::string textInCodePage(std::string_view utf8, UINT codePage);

// Writes text to a standard handle: as UTF-16 through WriteConsoleW when the
// handle is a console, otherwise in the ANSI code page.
class StandardHandleSink final : public TextSink {
public:
    explicit StandardHandleSink(HANDLE handle);
    bool write(std::string_view utf8) override;

private:
    bool writeToConsole(std::string_view utf8);
    bool writeBytes(std::string_view bytes);

    HANDLE handle_;
    bool console_;
};

}  // namespace numvora::cli
