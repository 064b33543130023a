#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The few stb calls we make, so only one file includes the stb headers.
namespace vantrel::stb {

struct Free {
    void operator()(std::uint8_t* pixels) const noexcept;
};

bool Info(std::FILE* file, int& width, int& height);
// 8-bit red, green, blue and alpha; null when the picture does not decode.
std::unique_ptr<std::uint8_t, Free> LoadRgba(std::FILE* file, int& width, int& height);
// Resamples in linear light, alpha weighted.
bool ResizeRgbaSrgb(const std::uint8_t* in, int inWidth, int inHeight, std::uint8_t* out,
                    int outWidth, int outHeight);
// Empty when encoding failed.
std::vector<std::uint8_t> WritePngRgb(const std::uint8_t* pixels, int width, int height);

}  // namespace vantrel::stb
