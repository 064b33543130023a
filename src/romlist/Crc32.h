#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The CRC-32 of zlib and IEEE 802.3 (reflected, polynomial 0xEDB88320), with zlib's
// crc32() calling convention: start with 0 and pass the previous result to continue,
// so Crc32(Crc32(0, a, n), b, m) is the CRC of a followed by b.
// Uses carry-less multiplication where the CPU has it, picked once at run time.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

namespace detail {

// The table-driven path alone, so tests cover it on machines that never pick it.
std::uint32_t Crc32Portable(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace detail

}  // namespace vantrel
