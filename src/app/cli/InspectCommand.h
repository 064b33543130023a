#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vantrel::cli {

struct InspectOptions {
    std::string image;
    // The emulator image the compilation was built with: tells exactly where it ends.
    std::optional<std::string> emulator;
    // Where to save the splash screen as a PNG.
    std::optional<std::string> splashPng;
};

// How "inspect" finds its way; shown in its --help.
std::string InspectRules();

// Lists the entries of a compilation image and checks its structure; returns the exit code.
int RunInspectCommand(const InspectOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
