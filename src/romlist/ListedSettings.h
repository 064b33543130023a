#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "romlist/RememberedSettings.h"

namespace vantrel {

// What a settings file names for a build of exactly these files, with every game's title
// and options: what extract makes of an image, and what NGP.ini is then to say (its paths
// relative to the folder: "./name"). A whole file's worth, where Settings::RememberedList
// is only what a build writes back.
struct ListedSettings {
    bool biosGames = false;
    std::string splashPath;
    std::string bios1Path;
    std::string bios2Path;
    std::vector<std::string> romPaths;
    std::vector<std::pair<std::uint32_t, RomSettings>> games;
};

}  // namespace vantrel
