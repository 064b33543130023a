#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/ImageWriter.h"
#include "image/SplashPicture.h"

namespace vantrel::test {

// A raw screen of scattered 15-bit values, so that every pixel tells where it came from;
// a new scatter for each seed.
inline std::string ScatteredRawScreen(std::uint32_t seed = 0) {
    std::string raw(static_cast<std::size_t>(kSplashSize), '\0');
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSplashWidth * kSplashHeight); ++i) {
        const std::uint32_t pixel = ((i + seed) * 2654435761U >> 7) & 0x7FFFU;
        raw[static_cast<std::size_t>(i) * 2] = static_cast<char>(pixel & 0xFF);
        raw[static_cast<std::size_t>(i) * 2 + 1] = static_cast<char>(pixel >> 8);
    }
    return raw;
}

}  // namespace vantrel::test
