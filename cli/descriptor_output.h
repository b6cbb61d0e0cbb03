// Standard output and standard error as the command writes them on POSIX
// systems: straight to the descriptor, so that a failed write keeps its
// reason (errno), and waiting while a descriptor left non-blocking by the
// reading side (a process manager's pipe, a shared `2>&1`) is full, instead
// of taking that for a failure.
#pragma once

#include <streambuf>

namespace numvora::cli {

class DescriptorOutputBuffer final : public std::streambuf {
public:
    explicit DescriptorOutputBuffer(int descriptor) : descriptor_(descriptor) {}

protected:
    int_type overflow(int_type c) override;
    // Writes all of s or fails with errno set.
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    int descriptor_;
};

}  // namespace numvora::cli
