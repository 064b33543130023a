#pragma once

#include <string>

namespace vantrel {

// What an errno value means, in the same words on every system (Linux's), so that a
// refusal reads alike wherever it happened.
std::string ErrorReason(int error);

}  // namespace vantrel
