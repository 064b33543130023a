#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The one Exif tag a picture needs to be shown upright: its orientation, read from the
// TIFF structure that an Exif block holds (a JPEG's APP1 segment, a PNG's eXIf chunk).
namespace vantrel {

// How the stored pixels are turned to be seen upright, as Exif numbers it: 1 as stored,
// 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom, 5 mirrored
// across the falling diagonal, 6 turned a quarter clockwise, 7 mirrored across the rising
// diagonal, 8 turned a quarter anticlockwise.
inline constexpr int kOrientationUpright = 1;
inline constexpr int kOrientationLast = 8;

// Exif blocks longer than this are not read: a JPEG segment holds at most 64 KiB.
inline constexpr std::size_t kMaxExifBytes = 64 << 10;

// The orientation the first directory of `tiff` gives (byte order mark, 42, the
// directory's offset, its entries); kOrientationUpright when it gives none, gives one out
// of range, or the structure is damaged. Reads only inside `tiff`, one directory.
int ExifOrientation(std::span<const std::uint8_t> tiff);

}  // namespace vantrel
