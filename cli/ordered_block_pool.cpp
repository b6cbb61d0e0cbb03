/*
 * Carries one block's output from the worker that checks it to the thread that writes it. What a
 * job writes to HeldStreams is gathered into segments, messages together with the records that
 * follow them, and queued in HeldOutput under its mutex. The writer drains that queue while the
 * check still runs, until end marks it done.
 */
#include "cli/ordered_block_pool.h"

#include <ostream>

#include "cli/record_writer.h"

namespace numvora::cli::block_pool {
namespace {

// Output of one block held for the thread that writes it; a worker waits
// while more is: a block of empty lines has many times the input's size.
constexpr std::size_t kHeldOutputLimit = std::size_t{1} << 19;

}  // namespace

void HeldOutput::hold(std::string messages, std::string records) {
    const std::size_t size = messages.size() + records.size();
    std::unique_lock lock(mutex_);
    // The limit is tested before the new segment is counted: with 500000 bytes held, under 524288,
    // a segment of 100000 still goes in and makes 600000. So a segment larger than the limit
    // cannot wait forever.
    changed_.wait(lock, [&] { return stopping_ || held_ < kHeldOutputLimit; });
    if (stopping_) throw Stopped();
    output_.push_back({std::move(messages), std::move(records)});
    held_ += size;
    changed_.notify_all();
}

void HeldOutput::end(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    done_ = true;
    changed_.notify_all();
}

std::exception_ptr HeldOutput::writeTo(std::ostream& records, std::ostream& messages) {
    for (;;) {
        Segment segment;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return done_ || !output_.empty(); });
            // Segments still queued after done_ is set are written first; the failure is returned
            // only once none is left.
            if (output_.empty()) return failure_;
            segment = std::move(output_.front());
            output_.pop_front();
            held_ -= segment.messages.size() + segment.records.size();
            changed_.notify_all();
        }
        // Written without the lock, so that a slow stream does not keep the worker from holding
        // more.
        if (!segment.messages.empty()) {
            messages.write(segment.messages.data(), static_cast<std::streamsize>(segment.messages.size()));
            messages.flush();
        }
        if (!segment.records.empty()) writeRecordBytes(records, segment.records);
    }
}

void HeldOutput::stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

HeldStreams::HeldStreams()
    : records_([this](std::string_view bytes) { holdRecords(bytes); }),
      messages_([this](std::string_view bytes) { messagesHeld_.append(bytes); }) {}

void HeldStreams::holdRecords(std::string_view bytes) {
    if (output_ == nullptr) return;
    std::string records;
    try {
        records.assign(bytes);
    } catch (...) {
        messagesHeld_.clear();
        throw;
    }
    output_->hold(std::exchange(messagesHeld_, {}), std::move(records));
}

void HeldStreams::clear() {
    records_.clear();
    messages_.clear();
}

void HeldStreams::end() noexcept {
    if (output_ != nullptr && !messagesHeld_.empty()) {
        try {
            // Stopped, or memory running out, must not leave a noexcept function.
            output_->hold(std::exchange(messagesHeld_, {}), {});
        } catch (...) {
        }
    }
    messagesHeld_.clear();
    output_ = nullptr;
    clear();
}

}  // namespace numvora::cli::block_pool
