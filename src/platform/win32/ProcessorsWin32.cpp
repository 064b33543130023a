/*
 * Counts the processors this process may run on from its affinity mask, falling back to the
 * hardware's thread count, and never returns 0.
 */
#include <windows.h>

#include <bit>
#include <thread>

#include "platform/Processors.h"

namespace vantrel {

std::size_t UsableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<std::size_t>(std::popcount(process));
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace vantrel
