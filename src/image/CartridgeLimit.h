#pragma once

#include <cstdint>
#include <string>

#include "platform/Limits.h"

namespace vantrel {

// "34,930,836": byte counts this long are read more easily in groups of three.
std::string GroupedDigits(std::int64_t value);

// What to tell a user about an image of `size` bytes, more than the limit.
std::string OversizeText(std::int64_t size);
// The same, asked before writing it; "32 MiB" is kept on one line.
std::string OversizeQuestion(std::int64_t size);

}  // namespace vantrel
