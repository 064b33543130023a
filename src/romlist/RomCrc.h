#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/DirectFile.h"

namespace vantrel {

// Bytes at the start of a ROM file that its CRC leaves out.
inline constexpr std::size_t kRomCrcSkip = 16;

// The CRC-32 (as zlib's crc32()) of everything after the first kRomCrcSkip bytes,
// read from offset 0 whatever the stream's position; 0 for a file no longer than that.
// A read error ends the sum early and the CRC of the bytes read so far comes back, so
// callers that care check std::ferror(file), which this clears before reading. A failed
// seek reads nothing and gives 0. The stream is left at an unspecified position.
std::uint32_t ComputeRomCrc(std::FILE* file);

// The same CRC over the first `length` bytes of the file, a length measured before;
// nothing when they could not all be read (a read error, or the file is shorter now).
std::optional<std::uint32_t> ComputeRomCrc(const ByteSource& file, std::int64_t length);

}  // namespace vantrel
