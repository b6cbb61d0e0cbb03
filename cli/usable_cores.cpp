/*
 * Counts the processors the scheduler lets this process use, falling back to the hardware's count,
 * which is 0 when unknown.
 */
#include "cli/usable_cores.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace numvora::cli {

unsigned usableCores() {
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace numvora::cli
