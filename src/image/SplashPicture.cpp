#include "image/SplashPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "image/ImageWriter.h"
#include "image/StbCalls.h"
#include "platform/SystemError.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

// Kept back from the decoder for the scaler and the screen; the scaler's real need is
// checked again when it runs.
constexpr std::size_t kScalerReserve = 8 << 20;

// The 8-bit value that shows a 5-bit level: the level's bits repeated into the low ones,
// so 0 is black and 31 full.
constexpr int Expand(int level) {
    return level << 3 | level >> 2;
}

// An 8 x 8 Bayer matrix: thresholds 0..63 spread as evenly as possible.
constexpr std::array<std::array<std::uint8_t, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// One channel to five bits. A value that is already a 5-bit level, written either way
// (low bits zero, or repeated), keeps that level exactly; any other lies between two
// levels and takes the upper one where its distance beats the pixel's threshold.
int Quantise(int value, int threshold) {
    const int level = value >> 3;
    if ((value & 7) == 0 || value == Expand(level)) {
        return level;
    }
    const int low = value < Expand(level) ? level - 1 : level;
    const int from = Expand(low);
    const int span = Expand(low + 1) - from;
    return (value - from) * 128 > (2 * threshold + 1) * span ? low + 1 : low;
}

void PutPixel(SplashPixels& raw, int x, int y, int red, int green, int blue) {
    const int threshold = kBayer[static_cast<std::size_t>(y & 7)][static_cast<std::size_t>(x & 7)];
    const int pixel = Quantise(red, threshold) | Quantise(green, threshold) << 5 |
                      Quantise(blue, threshold) << 10;
    const auto at = static_cast<std::size_t>(y * kSplashWidth + x) * 2;
    raw[at] = static_cast<std::uint8_t>(pixel & 0xFF);
    raw[at + 1] = static_cast<std::uint8_t>(pixel >> 8);
}

// How the stored picture turns upright: mirrored in its x, its y or both, then its sides
// swapped (the seen x is the mirrored picture's y).
struct Turn {
    bool swapsSides = false;
    bool mirrorsX = false;
    bool mirrorsY = false;
};

Turn TurnOf(int orientation) {
    switch (orientation) {
        case 2:
            return {false, true, false};
        case 3:
            return {false, true, true};
        case 4:
            return {false, false, true};
        case 5:
            return {true, false, false};
        case 6:
            return {true, false, true};
        case 7:
            return {true, true, true};
        case 8:
            return {true, true, false};
        default:
            return {};
    }
}

// Reverses the rows, the order of the rows, or both, in place.
void Mirror(DecodedPicture& picture, const Turn& turn) {
    using Pixel = std::array<std::uint8_t, 4>;
    const auto width = static_cast<std::size_t>(picture.width);
    const auto height = static_cast<std::size_t>(picture.height);
    const auto at = [&picture, width](std::size_t x, std::size_t y) {
        return picture.rgba.data() + (y * width + x) * 4;
    };
    const auto swap = [](std::uint8_t* a, std::uint8_t* b) {
        Pixel held;
        std::memcpy(held.data(), a, 4);
        std::memcpy(a, b, 4);
        std::memcpy(b, held.data(), 4);
    };
    if (turn.mirrorsX) {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width / 2; ++x) {
                swap(at(x, y), at(width - 1 - x, y));
            }
        }
    }
    if (turn.mirrorsY) {
        for (std::size_t y = 0; y < height / 2; ++y) {
            std::swap_ranges(at(0, y), at(0, y + 1), at(0, height - 1 - y));
        }
    }
}

}  // namespace

bool IsSplashPicture(const ByteSource& file) {
    const auto format = PictureFormatOf(file);
    return format && format->has_value();
}

SplashConversion ConvertSplashPicture(const ByteSource& file) {
    SplashConversion conversion;
    const auto refuse = [&conversion](PictureFault fault, std::string reason,
                                      std::error_code error) {
        conversion.fault = fault;
        conversion.reason = std::move(reason);
        conversion.error = error;
        return std::move(conversion);
    };
    // The scaler's share first: it grows with the picture's sides, not its area.
    PictureResult decoded = DecodePicture(file, kSplashMemoryLimit - kScalerReserve);
    if (!decoded.picture) {
        return refuse(decoded.fault, std::move(decoded.reason), decoded.error);
    }
    const int width = decoded.picture->width;
    const int height = decoded.picture->height;
    const std::size_t pictureBytes = decoded.picture->rgba.size();
    const Turn turn = TurnOf(decoded.picture->orientation);
    // The picture as it is seen: a quarter turn swaps its sides.
    const int seenWidth = turn.swapsSides ? height : width;
    const int seenHeight = turn.swapsSides ? width : height;

    // Fit inside the screen: the limiting side fills it, the other is centred.
    int fitWidth = kSplashWidth;
    int fitHeight = kSplashHeight;
    if (std::int64_t{seenWidth} * kSplashHeight > std::int64_t{seenHeight} * kSplashWidth) {
        fitHeight = std::max(
            1, static_cast<int>(std::lround(double{kSplashWidth} * seenHeight / seenWidth)));
    } else {
        fitWidth = std::max(
            1, static_cast<int>(std::lround(double{kSplashHeight} * seenWidth / seenHeight)));
    }
    // Mirrored in place, scaled, then its sides swapped while it is put on the screen: no
    // copy of the large picture, and the scaler sees the mirrored picture as the upright
    // one (mirrored after scaling, its filter would round some pixels the other way).
    Mirror(*decoded.picture, turn);
    const int storedWidth = turn.swapsSides ? fitHeight : fitWidth;
    const int storedHeight = turn.swapsSides ? fitWidth : fitHeight;
    const std::uint8_t* pixels = decoded.picture->rgba.data();
    std::vector<std::uint8_t> scaled;
    if (storedWidth != width || storedHeight != height) {
        scaled.resize(static_cast<std::size_t>(storedWidth) *
                      static_cast<std::size_t>(storedHeight) * 4);
        if (!stb::ResizeRgbaSrgb(pixels, width, height, scaled.data(), storedWidth, storedHeight,
                                 kSplashMemoryLimit - pictureBytes - scaled.size())) {
            return refuse(PictureFault::kTooLarge, "the picture needs too much memory to convert",
                          {});
        }
        pixels = scaled.data();
    }

    SplashPixels raw(kSplashSize, 0);  // black around the picture
    const int left = (kSplashWidth - fitWidth) / 2;
    const int top = (kSplashHeight - fitHeight) / 2;
    for (int y = 0; y < fitHeight; ++y) {
        for (int x = 0; x < fitWidth; ++x) {
            const int storedX = turn.swapsSides ? y : x;
            const int storedY = turn.swapsSides ? x : y;
            const std::uint8_t* p =
                pixels + (static_cast<std::size_t>(storedY) * storedWidth + storedX) * 4;
            // Over black: an opaque pixel keeps its exact value.
            const int alpha = p[3];
            const auto over = [alpha](int c) { return (c * alpha + 127) / 255; };
            PutPixel(raw, left + x, top + y, over(p[0]), over(p[1]), over(p[2]));
        }
    }
    conversion.pixels = std::move(raw);
    return conversion;
}

bool IsRawSplashLength(std::int64_t length) {
    return RoundUp4(length) == kSplashSize;
}

SplashConversion SplashScreenOf(const ByteSource& file) {
    SplashConversion screen;
    const auto failed = [&screen](const std::error_code& error) {
        screen.fault = PictureFault::kReadFailed;
        screen.error = error ? error : std::make_error_code(std::errc::io_error);
        screen.reason = ErrorReason(screen.error);
        return std::move(screen);
    };
    const auto length = file.Length();
    if (!length) {
        return failed({});
    }
    if (IsRawSplashLength(*length)) {
        SplashPixels raw(kSplashSize, 0);
        const ReadResult got =
            file.ReadAt(0, std::span(raw.data(), static_cast<std::size_t>(*length)));
        if (!got || *got != static_cast<std::size_t>(*length)) {
            return failed(got.error());
        }
        screen.pixels = std::move(raw);
        return screen;
    }
    const auto format = PictureFormatOf(file);
    if (!format) {
        return failed(format.error());
    }
    if (!*format) {
        screen.fault = PictureFault::kNotAPicture;
        screen.reason = "wrong format";
        return screen;
    }
    return ConvertSplashPicture(file);
}

std::vector<std::uint8_t> SplashRgb(std::span<const std::uint8_t> raw) {
    if (raw.size() < static_cast<std::size_t>(kSplashSize)) {
        return {};
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSplashWidth) * kSplashHeight * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        const int pixel = raw[i * 2] | raw[i * 2 + 1] << 8;
        rgb[i * 3] = static_cast<std::uint8_t>(Expand(pixel & 0x1F));
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(Expand(pixel >> 5 & 0x1F));
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(Expand(pixel >> 10 & 0x1F));
    }
    return rgb;
}

std::vector<std::uint8_t> EncodeSplashPng(std::span<const std::uint8_t> raw) {
    const std::vector<std::uint8_t> rgb = SplashRgb(raw);
    if (rgb.empty()) {
        return {};
    }
    return stb::WritePngRgb(rgb.data(), kSplashWidth, kSplashHeight);
}

}  // namespace vantrel
