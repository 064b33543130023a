#pragma once

#include <ostream>
#include <string>

namespace vantrel::cli {

struct SplashOptions {
    std::string picture;
    std::string output;   // the raw screen; empty: none
    std::string preview;  // the screen as a PNG picture; empty: none
};

// Makes the splash screen of a PNG, BMP or JPEG picture or a raw file, as a build would,
// and writes it raw, as a PNG picture of the screen, or both; returns the exit code.
int RunSplashCommand(const SplashOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
