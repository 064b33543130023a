#pragma once

#include <cstddef>

namespace vantrel {

// The processors this process may run on: those its affinity allows (taskset, a
// container's set of CPUs), which std::thread::hardware_concurrency() does not count; at
// least 1.
std::size_t UsableProcessors();

}  // namespace vantrel
