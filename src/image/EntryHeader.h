#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "romlist/RomEntry.h"

namespace vantrel {

// The 64 bytes ahead of every entry of the image, encoded field by field in
// little-endian order so the layout never depends on the compiler.
struct EntryHeader {
    static constexpr std::size_t kSize = kEntryHeaderSize;
    static constexpr std::uint32_t kMagic = 0x1A534D53;  // "SMS" 0x1A
    static constexpr std::size_t kTitleOffset = 32;
    static constexpr std::size_t kTitleField = 32;

    std::uint32_t dataLength = 0;
    std::uint16_t flags = 0;
    std::int32_t followValue = 0;
    std::uint8_t biosMarker = 0;
    std::string title;  // cut to 31 bytes when encoded

    using Bytes = std::array<std::uint8_t, kSize>;

    Bytes Encode() const;
    // Nothing when the magic is not there.
    static std::optional<EntryHeader> Decode(std::span<const std::uint8_t, kSize> bytes);

    // The header for an entry whose data is dataLength bytes long.
    static EntryHeader ForEntry(const RomEntry& entry, std::uint32_t dataLength);
};

}  // namespace vantrel
