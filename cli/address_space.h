// Living within a limit of address space (ulimit -v): how many checking
// threads fit, and one heap for all threads.
#pragma once

namespace numvora::cli {

// At most wanted, as many checking threads as fit beside what the command
// needs checking alone, under this process's limit of address space (all
// of them where there is none): threads that can be made but leave too
// little for their work would end a run with "memory exhausted" where one
// thread works.
unsigned checkThreadsWithin(unsigned wanted);

// Under a limit of address space, makes every thread allocate from the one
// heap: the C library's heap of each thread is reserved 64 MiB at a time
// (and 128 MiB while it is placed), so that a limit anywhere in a band of
// that width above what the work needs would fail where a lower one works.
// Nothing where there is no limit, or no such heaps.
void shareOneHeapUnderALimit();

}  // namespace numvora::cli
