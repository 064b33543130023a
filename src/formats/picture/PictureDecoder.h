#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "formats/exif/ExifOrientation.h"
#include "platform/ByteSource.h"
#include "platform/ErrorOr.h"

// Pictures from files anyone may have made: decoded by decoders that bound the memory
// and the time they spend, whatever the bytes say. One backend per format on Linux; on
// Windows the system's imaging component for PNG and JPEG, and our BMP reader.
namespace vantrel {

// Pictures with more pixels are refused before any of them is decoded.
inline constexpr std::int64_t kMaxPicturePixels = 40'000'000;

enum class PictureFormat { kPng, kJpeg, kBmp };

// The format the first bytes of the source announce, nothing for any other bytes; why
// not when they cannot be read.
ErrorOr<std::optional<PictureFormat>> PictureFormatOf(const ByteSource& source);

const char* PictureFormatName(PictureFormat format);

// 8-bit red, green, blue and alpha, row by row from the top, as stored: `orientation`
// (kOrientationUpright to kOrientationLast) says how they are turned to be seen upright.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    int orientation = kOrientationUpright;
};

enum class PictureFault {
    kNone,
    kNotAPicture,
    kTooLarge,  // more pixels, or more memory, than allowed
    kCutShort,
    kDamaged,
    kReadFailed,  // the source failed; `error` says why
};

struct PictureResult {
    std::optional<DecodedPicture> picture;
    PictureFault fault = PictureFault::kNone;
    // What is wrong, for the user: "the PNG picture is cut short".
    std::string reason;
    std::error_code error;
};

// The orientation the picture's Exif block gives (a JPEG's APP1 segment, a PNG's eXIf
// chunk before its pixels); kOrientationUpright for a BMP, and for a picture with no such
// block or a damaged one. Reads a bounded number of segments or chunks.
int StoredOrientation(const ByteSource& source, PictureFormat format);

// Decodes the picture in `source`, holding at most `memoryLimit` bytes for the decoder
// and the decoded pixels together (the pixels alone take 4 bytes each).
PictureResult DecodePicture(const ByteSource& source, std::size_t memoryLimit);

}  // namespace vantrel
