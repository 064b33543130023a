#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "formats/picture/PictureDecoder.h"

namespace vantrel {

// The splash screen: 240 x 160 pixels of 15 bits (red in bits 0-4, green 5-9, blue 10-14,
// bit 15 clear), two bytes each, little-endian, row by row: kSplashSize bytes.
inline constexpr int kSplashWidth = 240;
inline constexpr int kSplashHeight = 160;
// What converting one picture may hold at once: the decoder, the decoded pixels (4 bytes
// each) and the scaler's buffers.
inline constexpr std::size_t kSplashMemoryLimit = 120 << 20;

using SplashPixels = std::vector<std::uint8_t>;

// Whether the source holds a PNG, BMP or JPEG picture, judged by the signature at its
// start; false too when it cannot be read.
bool IsSplashPicture(const ByteSource& file);

struct SplashConversion {
    std::optional<SplashPixels> pixels;
    // Why there are none: kReadFailed (with the system's reason in `error`) is the
    // source's fault, the others the picture's, and `reason` says which for the user.
    PictureFault fault = PictureFault::kNone;
    std::string reason;
    std::error_code error;
};

// The picture made a splash screen: turned upright as its Exif orientation says, scaled
// to fit with its aspect kept, centred on black, transparency over black, colours rounded
// with ordered dithering. A picture of exactly
// 240 x 160 whose colours all have 15-bit values comes out unchanged. No pixels when the
// source does not decode as a whole picture, or the picture has more than
// kMaxPicturePixels or needs more than kSplashMemoryLimit.
SplashConversion ConvertSplashPicture(const ByteSource& file);

// Whether a splash file of `length` bytes is a raw screen, taken as it is whatever its
// first bytes look like: kSplashSize bytes, or up to three fewer (padded with zeros).
bool IsRawSplashLength(std::int64_t length);

// The screen a build makes of a splash file: a raw one as it is (padded to kSplashSize),
// a picture converted. kNotAPicture when it is neither.
SplashConversion SplashScreenOf(const ByteSource& file);

// The colours the console shows for a screen of kSplashSize bytes, three bytes a pixel
// (red, green, blue), each 5-bit value widened to 8 bits; empty for a shorter buffer.
std::vector<std::uint8_t> SplashRgb(std::span<const std::uint8_t> raw);

// The splash as a PNG file; `raw` is kSplashSize bytes.
std::vector<std::uint8_t> EncodeSplashPng(std::span<const std::uint8_t> raw);

}  // namespace vantrel
