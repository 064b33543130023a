#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

// The splash screen: 240 x 160 pixels of 15 bits (red in bits 0-4, green 5-9, blue 10-14,
// bit 15 clear), two bytes each, little-endian, row by row: kSplashSize bytes.
inline constexpr int kSplashWidth = 240;
inline constexpr int kSplashHeight = 160;
// Pictures with more pixels are refused rather than decoded into that much memory.
inline constexpr std::int64_t kMaxPicturePixels = 40'000'000;

using SplashPixels = std::vector<std::uint8_t>;

// Whether the stream holds a PNG, BMP or JPEG picture, judged by the header at its start;
// the stream is left at its start.
bool IsSplashPicture(std::FILE* file);

// The picture made a splash screen: scaled to fit with its aspect kept, centred on black,
// transparency over black, colours rounded with ordered dithering. A picture of exactly
// 240 x 160 whose colours all have 15-bit values comes out unchanged. Nothing when the
// stream does not decode as a picture or has more than kMaxPicturePixels.
std::optional<SplashPixels> ConvertSplashPicture(std::FILE* file);

// The splash as a PNG file; `raw` is kSplashSize bytes.
std::vector<std::uint8_t> EncodeSplashPng(std::span<const std::uint8_t> raw);

}  // namespace vantrel
