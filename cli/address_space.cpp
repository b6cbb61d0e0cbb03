#include "cli/address_space.h"

#include <algorithm>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace numvora::cli {
namespace {

#ifndef _WIN32
// The limit of address space in bytes, 0 where there is none.
rlim_t addressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return limit.rlim_cur;
}
#endif

}  // namespace

unsigned checkThreadsWithin(unsigned wanted) {
#ifndef _WIN32
    const rlim_t limit = addressSpaceLimit();
    if (limit == 0) return wanted;
    constexpr rlim_t kMiB = rlim_t{1024} * 1024;
    // The program, its libraries and ICU's data, checking alone; then each
    // checking thread (and, with the first, the one that reads): a stack,
    // blocks in flight and their output.
    constexpr rlim_t kOneThread = 96 * kMiB;
    constexpr rlim_t kEachThread = 80 * kMiB;
    const rlim_t room = limit > kOneThread ? limit - kOneThread : 0;
    return static_cast<unsigned>(std::min<rlim_t>(wanted, room / kEachThread));
#else
    return wanted;
#endif
}

void shareOneHeapUnderALimit() {
#if defined(__GLIBC__)
    if (addressSpaceLimit() != 0) mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace numvora::cli
