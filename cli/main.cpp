// numvora-check: see runCheckCommand, or run it with --help.
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "cli/record_writer.h"
#include "cli/text_stream.h"
#include "cli/windows_text.h"
#else
#include <unistd.h>

#include "cli/address_space.h"
#include "cli/descriptor_output.h"
#endif

#include "cli/check_command.h"
#include "textio/input_file.h"

namespace {

// The command on the standard input, writing through the streams that the
// platform's start has made of its standard output and error.
int runOnStandardInput(const std::vector<std::string>& args, std::ostream& out, std::ostream& help,
                       std::ostream& err, bool outputIsTerminal,
                       numvora::cli::OutputEncoding defaultEncoding = numvora::cli::OutputEncoding::Utf8) {
    numvora::textio::InputFile in = numvora::textio::InputFile::standardInput();
    return numvora::cli::runCheckCommand(args, {.in = in,
                                                .out = out,
                                                .help = help,
                                                .err = err,
                                                .outputIdentity = numvora::textio::standardOutputIdentity(),
                                                .inIdentity = in.identity(),
                                                .checkThreads = numvora::cli::defaultCheckThreads(),
                                                .beforeEachBlock = {},
                                                .outputIsTerminal = outputIsTerminal,
                                                .defaultEncoding = defaultEncoding});
}

}  // namespace

#ifdef _WIN32
// wmain (-municode with MinGW): the arguments in UTF-16, so that a file name
// outside the ANSI code page arrives whole.
int wmain(int argc, wchar_t** argv) {
    std::ios::sync_with_stdio(false);
    // The records' bytes in and out unchanged: a text-mode stream would turn
    // CR LF into CR CR LF.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    const std::vector<std::string> args = numvora::cli::utf8Arguments(argc, argv);
    // A console shows characters: the records, the help and the messages go
    // to it as UTF-16.  Redirected, all of them are the bytes of --encoding,
    // or of the ANSI code page's encoding when it says nothing, so that
    // "> all.txt 2>&1" gives a file of one encoding.
    const HANDLE standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    const numvora::cli::OutputEncoding outputDefault = numvora::cli::defaultEncodingFor(standardOutput);
    const numvora::cli::OutputEncoding encoding = numvora::cli::outputEncodingOf(args, outputDefault);
    numvora::cli::StandardHandleSink errSink(
        standardError, numvora::cli::outputEncodingOf(args, numvora::cli::defaultEncodingFor(standardError)));
    numvora::cli::WholeCharacterBuffer errBuffer(errSink);
    std::ostream err(&errBuffer);
    numvora::cli::StandardHandleSink helpSink(standardOutput, encoding);
    numvora::cli::WholeCharacterBuffer helpBuffer(helpSink);
    std::ostream help(&helpBuffer);
    numvora::cli::ConsoleRecordBuffer consoleBuffer(standardOutput, encoding);
    std::ostream console(&consoleBuffer);
    std::ostream& out = numvora::cli::isConsole(standardOutput) ? console : std::cout;
    return runOnStandardInput(args, out, help, err, numvora::cli::isConsole(standardOutput), outputDefault);
}
#else
int main(int argc, char** argv) {
    numvora::cli::shareOneHeapUnderALimit();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    numvora::cli::DescriptorOutputBuffer outBuffer(1);
    std::ostream out(&outBuffer);
    numvora::cli::DescriptorOutputBuffer errBuffer(2);
    std::ostream err(&errBuffer);
    return runOnStandardInput(args, out, out, err, isatty(1) == 1);
}
#endif
