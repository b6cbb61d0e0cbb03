// Bytes in memory as a ByteSource that gives them in pieces of the sizes
// given, in turn: a piece may end anywhere, inside a byte-order mark, a
// character or a CR LF pair.  Without sizes each read takes what fits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "textio/line_reader.h"

namespace numvora::testing_support {

class PiecewiseSource final : public textio::ByteSource {
public:
    explicit PiecewiseSource(std::string bytes, std::vector<std::size_t> sizes = {})
        : bytes_(std::move(bytes)), sizes_(std::move(sizes)) {}
    std::size_t read(std::span<char> buffer) override {
        std::size_t size = std::min(buffer.size(), bytes_.size() - given_);
        if (!sizes_.empty()) size = std::min(size, std::max<std::size_t>(sizes_[next_++ % sizes_.size()], 1));
        std::copy_n(bytes_.data() + given_, size, buffer.data());
        given_ += size;
        return size;
    }

private:
    std::string bytes_;
    std::vector<std::size_t> sizes_;
    std::size_t next_ = 0;
    std::size_t given_ = 0;
};

}  // namespace numvora::testing_support
