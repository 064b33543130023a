/*
 * Passes the extracted list to SettingsTextFor, with empty text where there is no existing file to
 * carry over.
 */
#include "compilation/ExtractedList.h"

#include "settings/Settings.h"

namespace vantrel {

std::optional<std::string> ExtractedSettingsText(const ListedSettings& extracted,
                                                 const std::optional<std::string>& existing) {
    return SettingsTextFor(extracted, existing.value_or(std::string()));
}

}  // namespace vantrel
