#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// The CRC-32 of zlib and IEEE 802.3 (reflected, polynomial 0xEDB88320), with zlib's
// crc32() calling convention: start with 0 and pass the previous result to continue,
// so Crc32(Crc32(0, a, n), b, m) is the CRC of a followed by b.
// Uses carry-less multiplication where the CPU has it, picked once at run time. Kept with
// the formats, below the ROM list: ZIP and gzip check their members with it too.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

namespace detail {

// The ways Crc32 can do the work, slowest first; it takes the last one available.
enum class CrcPath {
    Portable,    // slice-by-16 tables
    Clmul128,    // PCLMULQDQ on 128-bit lanes
    Vpclmul256,  // VPCLMULQDQ on 256-bit lanes (AVX2)
    Vpclmul512,  // VPCLMULQDQ on 512-bit lanes (AVX-512)
};

// Whether this CPU and operating system can run path.
bool CrcPathAvailable(CrcPath path);

// The path Crc32 uses here.
CrcPath SelectedCrcPath();

// Crc32 through one particular path, which must be available (anything else may crash),
// so tests and benchmarks can reach every path the machine has.
std::uint32_t Crc32Via(CrcPath path, std::uint32_t crc, const void* data, std::size_t size);

}  // namespace detail

}  // namespace vantrel
