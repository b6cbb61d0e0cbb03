// Joining a thread where nothing may be thrown: in a destructor, or while
// another exception is on its way.
#pragma once

#include <system_error>
#include <thread>

namespace numvora::cli {

// join() fails only for a thread that cannot be joined (itself, or one
// already gone); such a thread is let go, so that its std::thread does not
// end the program.
inline void joinThread(std::thread& thread) noexcept {
    if (!thread.joinable()) return;
    try {
        thread.join();
    } catch (const std::system_error&) {
        try {
            thread.detach();
        } catch (const std::system_error&) {
        }
    }
}

}  // namespace numvora::cli
