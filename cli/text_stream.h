// A stream of text for people (the help and the messages) that hands its
// UTF-8 on in whole characters, so that the platform can convert every piece
// on its own: a console takes UTF-16 on Windows, a redirected stream the ANSI
// code page.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace numvora::cli {

// Where the text goes.
class TextSink {
public:
    virtual ~TextSink() = default;
    // utf8 is whole characters (or, at the very end, whatever is left).
    // Returns false when it could not be written.
    virtual bool write(std::string_view utf8) = 0;

protected:
    TextSink() = default;
    TextSink(const TextSink&) = default;
    TextSink& operator=(const TextSink&) = default;
};

// Keeps what is written until a flush (or until it grows large) and then
// writes all but an unfinished character at the end, which waits for its
// remaining bytes.  A failed write sets the stream's badbit at the flush.
class WholeCharacterBuffer final : public std::streambuf {
public:
    explicit WholeCharacterBuffer(TextSink& sink) : sink_(sink) {}
    WholeCharacterBuffer(const WholeCharacterBuffer&) = delete;
    WholeCharacterBuffer& operator=(const WholeCharacterBuffer&) = delete;
    // Writes everything left, an unfinished character too.
    ~WholeCharacterBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool writePending(bool all);

    TextSink& sink_;
    std::string pending_;
};

}  // namespace numvora::cli
