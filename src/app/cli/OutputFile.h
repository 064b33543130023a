#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>

#include "platform/File.h"

namespace vantrel::cli {

// Writes bytes to `path` with one atomic replace; false (and nothing changed) on failure,
// with the reason on `err`.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size, std::ostream& err);

// Commits `file` when everything was `written` to it, else discards it. False when the
// file is not in place, with the reason (errno of the failed call) on `err`.
bool FinishFile(std::optional<AtomicFile>& file, bool written, const std::string& path,
                std::ostream& err);

}  // namespace vantrel::cli
