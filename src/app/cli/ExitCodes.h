#pragma once

namespace vantrel::cli {

// What scripts can rely on: 0 done (warnings included), 1 the build or check failed,
// 2 the command line was wrong.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

}  // namespace vantrel::cli
