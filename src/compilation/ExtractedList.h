#pragma once

#include <optional>
#include <string>

#include "image/Extraction.h"

namespace vantrel {

// NGP.ini as an extraction writes it, through the settings file's own rules: the list
// of the extracted files, every game's title and options, and what `existing` (the file
// it replaces, if any) holds besides.
std::optional<std::string> ExtractedSettingsText(const ListedSettings& extracted,
                                                 const std::optional<std::string>& existing);

}  // namespace vantrel
