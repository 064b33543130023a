#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The few stb calls we make, so only one file includes the stb headers. Neither reads
// outside data: pictures are decoded in src/platform.
namespace vantrel::stb {

// Resamples in linear light, alpha weighted; false when it would need more than
// `memoryLimit` bytes of its own.
bool ResizeRgbaSrgb(const std::uint8_t* in, int inWidth, int inHeight, std::uint8_t* out,
                    int outWidth, int outHeight, std::size_t memoryLimit);
// Empty when encoding failed.
std::vector<std::uint8_t> WritePngRgb(const std::uint8_t* pixels, int width, int height);

}  // namespace vantrel::stb
