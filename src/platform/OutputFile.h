#pragma once

#include <cstddef>
#include <string>

#include "platform/ErrorOr.h"

namespace vantrel {

// Writes bytes to `path` with one atomic replace; on failure nothing changed and the
// reason is returned.
ErrorOr<> WriteWholeFile(const std::string& path, const void* data, std::size_t size);

}  // namespace vantrel
