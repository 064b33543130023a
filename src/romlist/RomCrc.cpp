/*
 * Folds the bytes ReadRange hands over into one running CRC-32, and gives no value unless the
 * whole range was read.
 */
#include "romlist/RomCrc.h"

#include <span>

#include "formats/checksum/Crc32.h"

namespace vantrel {

std::optional<std::uint32_t> ComputeRomCrc(const ByteSource& file, std::int64_t length) {
    // A negative length ends here too.
    if (length <= static_cast<std::int64_t>(kRomCrcSkip)) {
        return 0;
    }
    std::uint32_t crc = 0;
    auto sum = [&crc](std::span<const unsigned char> bytes) {
        crc = Crc32(crc, bytes.data(), bytes.size());
    };
    if (ReadRange(file, kRomCrcSkip, length, sum) != ReadStatus::kComplete) {
        return std::nullopt;
    }
    return crc;
}

}  // namespace vantrel
