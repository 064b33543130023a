#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

#include "platform/File.h"

namespace vantrel {

// Why a file is not in place: the failed call's errno, or an empty code when no call said.
using NotWritten = std::error_code;

// Writes bytes to `path` with one atomic replace. Nothing on success; on failure nothing
// changed and the reason is returned.
std::optional<NotWritten> WriteWholeFile(const std::string& path, const void* data,
                                         std::size_t size);

// Commits `file` when everything was `written` to it, else discards it. Nothing when the
// file is in place, else why not.
std::optional<NotWritten> FinishFile(std::optional<AtomicFile>& file, bool written);

}  // namespace vantrel
