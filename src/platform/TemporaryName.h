#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What marks a file as one of ours in the making: ".NAME.vantrel-tmp-PID-SERIAL", beside
// the NAME it is to become. A run that is killed leaves such files; the next run into the
// same place removes those whose writer is gone.
inline constexpr char kTemporaryMark[] = ".vantrel-tmp-";

// The temporary name for `finalName`, written by this process; `serial` tells apart the
// files one process makes for the same name.
std::string TemporaryNameFor(std::string_view finalName, std::uint64_t serial);

// The process that writes under `name`, when it is a temporary name made by
// TemporaryNameFor (for `finalName` only, when one is given).
std::optional<std::uint64_t> WriterOfTemporary(std::string_view name,
                                               std::string_view finalName = {});

// A temporary name whose writer is no longer running: safe to remove.
bool IsLeftByGoneWriter(std::string_view name, std::string_view finalName = {});

// The names in `folder` (UTF-8) for which IsLeftByGoneWriter holds.
std::vector<std::string> LeftTemporaries(const std::string& folder,
                                         std::string_view finalName = {});
// Removes them from `folder`; one that cannot be removed is tried again the next time.
void RemoveLeftTemporaries(const std::string& folder, std::string_view finalName);

std::uint64_t CurrentProcessId();
// False only when the system says no such process exists.
bool ProcessIsRunning(std::uint64_t id);

}  // namespace vantrel
