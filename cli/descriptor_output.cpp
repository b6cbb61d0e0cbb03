/*
 * Writes stream output to a descriptor without buffering: overflow() hands single bytes to
 * xsputn(), which repeats partial and interrupted writes until all is written or an error stops
 * it.
 */
#include "cli/descriptor_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace numvora::cli {

DescriptorOutputBuffer::int_type DescriptorOutputBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize DescriptorOutputBuffer::xsputn(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        const ssize_t wrote = ::write(descriptor_, s + done, static_cast<std::size_t>(n - done));
        if (wrote > 0) {
            done += wrote;
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Waits without a time limit until the descriptor is ready, then the loop tries again
            // from the same offset, so no byte is lost or repeated.
            pollfd writable{descriptor_, POLLOUT, 0};
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) break;
        } else {
            break;  // errno says why
        }
    }
    return done;
}

}  // namespace numvora::cli
