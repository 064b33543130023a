#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vantrel {

struct RomEntry;

// What was last stored for a game during this run: the one per-game record that the run's
// memory, a settings file's list and a saved list all hold.
struct RomSettings {
    std::string title;
    std::int32_t flags = 0;
    std::int32_t followValue = 0;
};

// Settings remembered by CRC for the run, so a game removed and added again gets
// back its title and options. The settings file may seed it at start-up.
class RememberedSettings {
  public:
    void RememberSettings(const RomEntry& entry);
    void Remember(std::uint32_t crc, RomSettings settings);
    std::optional<RomSettings> FindRememberedSettings(std::uint32_t crc) const;
    std::size_t size() const { return records_.size(); }

  private:
    std::unordered_map<std::uint32_t, RomSettings> records_;
};

}  // namespace vantrel
