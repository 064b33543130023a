#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "romlist/RememberedSettings.h"

namespace vantrel {

// Our own section of the settings file: the title and options of each game of the last
// remembered list, keyed by its CRC, so they outlive the run.
inline constexpr std::string_view kGamesSection = "games";
// The section keeps the games most recently built, up to this many, so it cannot grow
// without end while a game whose file is missing for a while keeps its line.
inline constexpr std::size_t kMaxRememberedGames = 10000;

// The CRC as eight upper-case hex digits.
std::string GameKey(std::uint32_t crc);
// One to eight hex digits, either case; nothing otherwise.
std::optional<std::uint32_t> ParseGameKey(std::string_view key);

// flags,follow,"title": numbers in decimal, the title quoted with '%', control characters
// and DEL written as %XX. The value neither starts with a blank or a quote nor ends with a
// blank, so the file's reading rules hand it back unchanged, whatever the title holds.
std::string EncodeGameValue(const RomSettings& settings);
// Nothing for a value not in that form; the title is cut to the header's length.
std::optional<RomSettings> DecodeGameValue(std::string_view value);

}  // namespace vantrel
