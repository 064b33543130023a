/*
 * Keeps the latest title, flags and follow value for each CRC in a hash map; both ways of storing
 * replace an earlier record, and a lookup returns a copy or nothing.
 */
#include "romlist/RememberedSettings.h"

#include <utility>

#include "romlist/RomEntry.h"

namespace vantrel {

void RememberedSettings::RememberSettings(const RomEntry& entry) {
    records_[entry.crc] = RomSettings{entry.title, entry.flags, entry.followValue};
}

void RememberedSettings::Remember(std::uint32_t crc, RomSettings settings) {
    records_[crc] = std::move(settings);
}

std::optional<RomSettings> RememberedSettings::FindRememberedSettings(std::uint32_t crc) const {
    if (const auto it = records_.find(crc); it != records_.end()) {
        return it->second;
    }
    return std::nullopt;
}

}  // namespace vantrel
