#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/BuildProcedure.h"
#include "image/CartridgeLimit.h"

namespace vantrel::cli {

// What "build" was given; an option left out is nothing, so the settings file can fill it.
struct BuildOptions {
    std::string output = kDefaultImageName;
    std::optional<std::string> emulator;
    std::optional<std::string> splash;
    std::optional<std::string> bios1;
    std::optional<std::string> bios2;
    std::optional<bool> biosGames;
    std::optional<std::string> ini;
    bool sort = false;
    bool split = false;
    std::int64_t splitSize = kCartridgeLimit;
    bool dryRun = false;
    std::vector<std::string> roms;
};

// Builds the image the dialog would build from the same files; returns the exit code.
int RunBuildCommand(const BuildOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
