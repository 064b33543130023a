/*
 * Walks the first directory of a TIFF block for the orientation entry and answers upright as soon
 * as something does not fit. `Bytes` joins the view with its byte order, which is settled from the
 * first two bytes before a number is read. U16 and U32 do not check their range, so a call to Has
 * must cover it first.
 */
#include "formats/exif/ExifOrientation.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::size_t kEntrySize = 12;

struct Bytes {
    std::span<const std::uint8_t> data;
    bool bigEndian = false;

    // Subtracting after the first test keeps the sum from wrapping: in 20 bytes, Has(16, 12)
    // compares 12 with the 4 left and fails.
    bool Has(std::size_t at, std::size_t size) const {
        return at <= data.size() && size <= data.size() - at;
    }
    std::uint32_t U16(std::size_t at) const {
        const std::uint32_t a = data[at];
        const std::uint32_t b = data[at + 1];
        return bigEndian ? a << 8 | b : b << 8 | a;
    }
    // In little-endian order the halves swap roles: 08 00 00 00 reads as `high` 8 and `low` 0, and
    // gives 8.
    std::uint32_t U32(std::size_t at) const {
        const std::uint32_t high = U16(at);
        const std::uint32_t low = U16(at + 2);
        return bigEndian ? high << 16 | low : low << 16 | high;
    }
};

}  // namespace

int ExifOrientation(std::span<const std::uint8_t> tiff) {
    Bytes bytes{tiff.first(std::min(tiff.size(), kMaxExifBytes))};
    if (!bytes.Has(0, 8)) {
        return kOrientationUpright;
    }
    if (tiff[0] == 'M' && tiff[1] == 'M') {
        bytes.bigEndian = true;
    } else if (tiff[0] != 'I' || tiff[1] != 'I') {
        return kOrientationUpright;
    }
    if (bytes.U16(2) != 42) {
        return kOrientationUpright;
    }
    const std::size_t directory = bytes.U32(4);
    if (!bytes.Has(directory, 2)) {
        return kOrientationUpright;
    }
    const std::size_t entries = bytes.U16(directory);
    for (std::size_t i = 0; i < entries; ++i) {
        // The count is the file's claim, so each entry is checked before use; with the directory
        // at 8, entries start at 10, 22, 34.
        const std::size_t at = directory + 2 + i * kEntrySize;
        if (!bytes.Has(at, kEntrySize)) {
            break;
        }
        if (bytes.U16(at) != kOrientationTag) {
            continue;
        }
        const std::uint32_t type = bytes.U16(at + 2);
        if (bytes.U32(at + 4) != 1 || (type != kShort && type != kLong)) {
            return kOrientationUpright;
        }
        // A value of one short or long sits in the entry itself, at its start.
        const std::uint32_t value = type == kShort ? bytes.U16(at + 8) : bytes.U32(at + 8);
        // Compared unsigned, so a huge long is refused before the cast to int.
        return value >= kOrientationUpright && value <= kOrientationLast ? static_cast<int>(value)
                                                                         : kOrientationUpright;
    }
    return kOrientationUpright;
}

}  // namespace vantrel
