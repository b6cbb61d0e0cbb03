// An output stream that gives every write to a callback, for the checking
// threads, whose output is held for the thread that writes it.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <utility>

namespace numvora::cli {

// What the callback throws (std::bad_alloc, above all) comes through as it
// is, rather than as a failed stream that would read as a failed output.
// A write that threw leaves the stream failed until clear().
class CallbackStream final : public std::ostream {
public:
    using Callback = std::function<void(std::string_view)>;

    explicit CallbackStream(Callback callback) : std::ostream(nullptr), buffer_(std::move(callback)) {
        rdbuf(&buffer_);
        exceptions(std::ios::badbit);
    }

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(Callback callback) : callback_(std::move(callback)) {}

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            callback_(std::string_view(s, static_cast<std::size_t>(n)));
            return n;
        }
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            const char byte = traits_type::to_char_type(c);
            callback_(std::string_view(&byte, 1));
            return c;
        }

    private:
        Callback callback_;
    };
    Buffer buffer_;
};

}  // namespace numvora::cli
