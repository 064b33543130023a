#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/DirectFile.h"

namespace vantrel {

// Bytes at the start of a ROM file that its CRC leaves out.
inline constexpr std::size_t kRomCrcSkip = 16;

// The CRC-32 (as zlib's crc32()) of the first `length` bytes of the file after the first
// kRomCrcSkip, `length` measured before; 0 for a file no longer than kRomCrcSkip;
// nothing when they could not all be read (a read error, or the file is shorter now).
std::optional<std::uint32_t> ComputeRomCrc(const ByteSource& file, std::int64_t length);

}  // namespace vantrel
