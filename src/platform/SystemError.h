#pragma once

#include <string>

namespace vantrel {

// Set as errno when a name that must be a regular file opens as something else (a pipe, a
// device, a socket): no errno of the system's says so.
inline constexpr int kErrorNotRegularFile = 0x7f000001;

// What an errno value means, in the same words on every system (Linux's), so that a
// refusal reads alike wherever it happened.
std::string ErrorReason(int error);

}  // namespace vantrel
