#pragma once

#include <ostream>
#include <string>

namespace vantrel::cli {

struct SplashOptions {
    std::string picture;
    std::string output;
};

// Converts a PNG, BMP or JPEG picture into a raw splash screen, as a build would; returns
// the exit code.
int RunSplashCommand(const SplashOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
