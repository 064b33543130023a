/*
 * Counts the processors the calling thread may run on, by affinity mask on Linux, otherwise by
 * hardware count, and never returns zero.
 */
#include "platform/Processors.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace vantrel {

std::size_t UsableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&set));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace vantrel
