#pragma once

#include <string>
#include <system_error>

namespace vantrel {

// Set as errno when a name that must be a regular file opens as something else (a pipe, a
// device, a socket): no errno of the system's says so.
inline constexpr int kErrorNotRegularFile = 0x7f000001;

// What an errno value means, in the same words on every system (Linux's), so that a
// refusal reads alike wherever it happened.
std::string ErrorReason(int error);
// The same for a code; for one of errno's kind, in the words above.
std::string ErrorReason(const std::error_code& error);

// An errno value as a code.
std::error_code ErrnoCode(int error);
// errno as a code, taken right after the failed system call that set it; an input/output
// error where the call set none. Only for the system's backends.
std::error_code LastErrno();

}  // namespace vantrel
