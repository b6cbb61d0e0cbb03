// The cores this process may run on: those its affinity allows (taskset, a
// container's CPU set), not all the machine has, so that a run held to one
// core does not start threads that only take turns on it.
#pragma once

namespace numvora::cli {

unsigned usableCores();

}  // namespace numvora::cli
