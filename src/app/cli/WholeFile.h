#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace vantrel::cli {

// Writes bytes to `path` with one atomic replace; false (and nothing changed) on failure,
// with the reason on `err`.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::ostream& err);

}  // namespace vantrel::cli
