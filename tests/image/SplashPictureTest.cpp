/*
 * Checks how PNG, BMP and JPEG pictures become the raw splash screen, two bytes per pixel with
 * five bits per channel, and how a build uses the result. Pictures are made in memory, encoded by
 * stb_image_write, stored in a temporary folder and read back through a file source. Some tests
 * compare the converted pixels directly, with exact values, hashes or tolerances for scaling,
 * dithering and lossy formats. Others run a whole build and look at the image and its messages,
 * which differ between a damaged picture, a raw screen and a disk that fails.
 */
#include "image/SplashPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "FaultyFile.h"
#include "TempDir.h"
#include "image/BuildProcedure.h"
#include "image/ImageWriter.h"
#include "platform/File.h"
#include "romlist/RomEntry.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vantrel {
namespace {

using test::TempDir;

// A picture of 8-bit channels, one to four per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;

    // The pixels start as zeros, so a new picture is black, and fully transparent when it has an
    // alpha channel.
    Picture(int w, int h, int c)
        : width(w), height(h), channels(c), pixels(std::size_t(w) * h * c) {}
    // Gives the first channel of a pixel, with rows stored one after another without gaps. The
    // coordinates are not checked, so they must lie inside the picture.
    std::uint8_t* at(int x, int y) { return &pixels[(std::size_t(y) * width + x) * channels]; }
    // Repeats the values over the channels in turn. For one even colour the list has to be as long
    // as a pixel has channels, and an empty list would divide by zero.
    void Fill(std::initializer_list<std::uint8_t> value) {
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = value.begin()[i % value.size()];
        }
    }
};

enum class Format { kPng, kBmp, kJpeg };

// The stb writers call this as they produce output, possibly many times per picture, so it appends
// to the string passed as context.
void Append(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::string*>(context);
    bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string Encode(const Picture& p, Format format) {
    std::string bytes;
    switch (format) {
        case Format::kPng:
            // Rows are packed without gaps, so the stride is the width times the channels; the BMP
            // and JPEG writers assume that and take no stride.
            stbi_write_png_to_func(Append, &bytes, p.width, p.height, p.channels, p.pixels.data(),
                                   p.width * p.channels);
            break;
        case Format::kBmp:
            stbi_write_bmp_to_func(Append, &bytes, p.width, p.height, p.channels, p.pixels.data());
            break;
        case Format::kJpeg:
            stbi_write_jpg_to_func(Append, &bytes, p.width, p.height, p.channels, p.pixels.data(),
                                   100);
            break;
    }
    return bytes;
}

class SplashPictureTest : public ::testing::Test {
  protected:
    // The one game a build needs, kRomEntryBytes at the end of the image.
    static constexpr std::size_t kRomEntryBytes = kEntryHeaderSize + 4;
    // Four data bytes need no padding, so the entry takes exactly 64 + 4 bytes. The inputs point
    // at the fixture's rom, so a second call would replace the row that earlier inputs refer to.
    void AddRom(BuildInputs& inputs) {
        dir.write("game.ngp", 4, 'g');
        auto made = CreateRomEntry(std::make_shared<const std::string>(dir.str()), "game.ngp", {});
        ASSERT_TRUE(made);
        rom = std::move(*made);
        inputs.entries = {&*rom};
    }
    std::optional<RomEntry> rom;
    std::optional<SplashPixels> Convert(const std::string& bytes) {
        const auto file = OpenFileSource(dir.write("picture", bytes));
        EXPECT_TRUE(IsSplashPicture(**file));
        return ConvertSplashPicture(**file).pixels;
    }
    // The low byte comes first: 0x41 and 0x7C give 0x7C41, which is red 1, green 2 and blue 31.
    static int Pixel(const SplashPixels& raw, int x, int y) {
        const auto at = std::size_t(y * kSplashWidth + x) * 2;
        return raw[at] | raw[at + 1] << 8;
    }
    TempDir dir;
};

TEST_F(SplashPictureTest, ExactColoursOfTheScreensSizeComeOutUnchanged) {
    std::mt19937 random(12);
    Picture picture(kSplashWidth, kSplashHeight, 3);
    SplashPixels expected(kSplashSize);
    for (int y = 0; y < kSplashHeight; ++y) {
        for (int x = 0; x < kSplashWidth; ++x) {
            int pixel = 0;
            for (int c = 0; c < 3; ++c) {
                // Level 19 is written either as 152 or, with its top bits repeated below, as 156;
                // both have to come back as 19.
                const int level = static_cast<int>(random() % 32);
                // Both ways of writing a 5-bit level in eight bits.
                picture.at(x, y)[c] = static_cast<std::uint8_t>(
                    random() % 2 ? level << 3 : (level << 3 | level >> 2));
                pixel |= level << (5 * c);
            }
            expected[std::size_t(y * kSplashWidth + x) * 2] = std::uint8_t(pixel & 0xFF);
            expected[std::size_t(y * kSplashWidth + x) * 2 + 1] = std::uint8_t(pixel >> 8);
        }
    }
    // JPEG is left out because its losses would not give back exact levels.
    for (const Format format : {Format::kPng, Format::kBmp}) {
        const auto raw = Convert(Encode(picture, format));
        ASSERT_TRUE(raw);
        EXPECT_TRUE(*raw == expected) << static_cast<int>(format);
    }
    // And the screen written as a PNG reads back as itself.
    const std::vector<std::uint8_t> png = EncodeSplashPng(expected);
    const auto again = Convert(std::string(png.begin(), png.end()));
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == expected);
}

// Noise in every channel, the same on every system.
Picture Noise(int width, int height, int channels, std::uint32_t seed) {
    std::mt19937 random(seed);
    Picture picture(width, height, channels);
    for (std::uint8_t& value : picture.pixels) {
        // The C++ standard fixes the output of std::mt19937 but not that of its distributions, so
        // the top byte of the raw number is used.
        value = static_cast<std::uint8_t>(random() >> 24);
    }
    return picture;
}

std::uint64_t Fnv1a(const SplashPixels& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 0x100000001B3u;
    }
    return hash;
}

// Scaled pictures convert to these bytes on every system, as they always did.
TEST_F(SplashPictureTest, ScaledPicturesConvertToTheSameBytesEverywhere) {
    struct Case {
        Format format;
        int width, height, channels;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {Format::kPng, 300, 200, 4, 0xED71D153743462F9},
        {Format::kPng, 97, 61, 3, 0x61FC44DAAEEBBF3D},
        {Format::kPng, 1000, 50, 1, 0x58324E0A61AD1B83},
        {Format::kPng, 40, 333, 2, 0x9849DE6EA09C2CA0},
        {Format::kBmp, 300, 200, 4, 0xEA2326D815084EC7},
        {Format::kBmp, 97, 61, 3, 0x8F4E008E4154BE54},
        {Format::kBmp, 241, 161, 3, 0x03869644457F6C17},
    };
    // The seed goes up with each case, so inserting, removing or reordering cases changes the
    // noise, and with it the hash, of those that follow.
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " " + std::to_string(c.width) +
                     "x" + std::to_string(c.height));
        const auto raw = Convert(Encode(Noise(c.width, c.height, c.channels, seed++), c.format));
        ASSERT_TRUE(raw);
        EXPECT_EQ(Fnv1a(*raw), c.hash) << std::hex << "0x" << Fnv1a(*raw);
    }
}

TEST_F(SplashPictureTest, PicturesAreScaledToFitWithTheirAspectOnBlack) {
    struct Case {
        int width, height;
        Format format;
        int left, top, right, bottom;  // the picture's part of the screen, exclusive ends
    };
    // The scale is the smaller of the two ratios: 480 by 160 is halved to 240 by 80, which leaves
    // 40 rows above and below, and 100 by 400 shrinks to 40 by 160, which leaves 100 columns on
    // each side.
    const Case cases[] = {
        {480, 160, Format::kPng, 0, 40, 240, 120},   // wide: bars above and below
        {100, 400, Format::kBmp, 100, 0, 140, 160},  // tall: bars left and right
        {24, 16, Format::kPng, 0, 0, 240, 160},      // small and of the same shape: fills it
        {300, 200, Format::kJpeg, 0, 0, 240, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Picture picture(c.width, c.height, 3);
        picture.Fill({255, 0, 0});
        const auto raw = Convert(Encode(picture, c.format));
        ASSERT_TRUE(raw);
        for (int y = 0; y < kSplashHeight; ++y) {
            for (int x = 0; x < kSplashWidth; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                const int pixel = Pixel(*raw, x, y);
                if (!inside) {
                    ASSERT_EQ(pixel, 0) << x << "," << y;
                } else if (x > c.left && x + 1 < c.right && y > c.top && y + 1 < c.bottom) {
                    // Away from the edges, where the filter blends in nothing else.
                    ASSERT_GE(pixel & 0x1F, 30) << x << "," << y;
                    // Green and blue together may reach 1, so green may be one level off and blue
                    // must be 0; with red at 30 or 31 this leaves room for rounding and JPEG
                    // losses.
                    ASSERT_LE(pixel >> 5, 1) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(SplashPictureTest, InBetweenColoursAreDitheredAndKeepTheirMean) {
    // A grey ramp in bands as wide as the dither pattern, most between two 5-bit levels.
    constexpr int kBand = 8;
    constexpr int kBands = kSplashWidth / kBand;
    // Integer steps from 0 to 255 over 30 bands, such as 8, 17 and 26 for bands 1 to 3.
    const auto value = [](int band) { return band * 255 / (kBands - 1); };
    Picture ramp(kSplashWidth, kSplashHeight, 1);
    for (int y = 0; y < kSplashHeight; ++y) {
        for (int x = 0; x < kSplashWidth; ++x) {
            *ramp.at(x, y) = static_cast<std::uint8_t>(value(x / kBand));
        }
    }
    const auto raw = Convert(Encode(ramp, Format::kPng));
    ASSERT_TRUE(raw);
    int dithered = 0;
    for (int band = 0; band < kBands; ++band) {
        double sum = 0;
        std::set<int> levels;
        for (int y = 0; y < kSplashHeight; ++y) {
            for (int x = band * kBand; x < (band + 1) * kBand; ++x) {
                const int pixel = Pixel(*raw, x, y);
                const int red = pixel & 0x1F;
                ASSERT_EQ(pixel, red | red << 5 | red << 10) << "grey stays grey";
                levels.insert(red);
                // Widens the level back to eight bits by repeating its top bits, so 31 counts as
                // 255 and 2 as 16.
                sum += red << 3 | red >> 2;
            }
        }
        // A multiple of 8 is a level shifted left and must come out as that one level. It skips
        // the mean check, which it could fail: band 11 has the value 96, so level 12, and that
        // widens to 99.
        if (value(band) % 8 == 0) {
            EXPECT_EQ(levels, std::set<int>{value(band) / 8}) << "exact, band " << band;
        } else {
            // Value 17 lies between level 2, which widens to 16, and level 3, which widens to 24,
            // so about one pixel in eight has to take the higher one.
            EXPECT_NEAR(sum / (kBand * kSplashHeight), value(band), 0.5) << "band " << band;
            EXPECT_LE(levels.size(), 2u);
        }
        dithered += levels.size() == 2 ? 1 : 0;
    }
    // More than 15 of the 30 bands have to show two levels, so plain rounding cannot pass.
    EXPECT_GT(dithered, kBands / 2);
}

TEST_F(SplashPictureTest, TransparencyIsOverBlack) {
    Picture picture(kSplashWidth, kSplashHeight, 4);
    picture.Fill({255, 255, 255, 0});
    for (int x = 0; x < kSplashWidth; ++x) {
        picture.at(x, 0)[3] = 255;
    }
    const auto raw = Convert(Encode(picture, Format::kPng));
    ASSERT_TRUE(raw);
    EXPECT_EQ(Pixel(*raw, 7, 0), 0x7FFF);
    EXPECT_EQ(Pixel(*raw, 7, 100), 0);
}

TEST_F(SplashPictureTest, WhatIsNoPictureIsSaidSo) {
    Picture picture(8, 8, 3);
    const std::string png = Encode(picture, Format::kPng);
    const auto cut = OpenFileSource(dir.write("cut.png", png.substr(0, png.size() / 2)));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(IsSplashPicture(**cut)) << "its header is whole";
    const SplashConversion refused = ConvertSplashPicture(**cut);
    EXPECT_FALSE(refused.pixels);
    EXPECT_EQ(refused.fault, PictureFault::kCutShort);
    EXPECT_EQ(refused.reason, "the PNG picture is cut short");
    // A raw screen, an empty file and a GIF signature open without error, and converting them
    // although IsSplashPicture said no ends in kNotAPicture.
    for (const std::string& bytes :
         {std::string(kSplashSize, 'S'), std::string(), std::string("GIF89a")}) {
        const auto file = OpenFileSource(dir.write("raw", bytes));
        ASSERT_TRUE(file);
        EXPECT_FALSE(IsSplashPicture(**file));
        EXPECT_EQ(ConvertSplashPicture(**file).fault, PictureFault::kNotAPicture);
    }
}

TEST_F(SplashPictureTest, TheBuildConvertsAPictureSplash) {
    dir.write("vantrel.gba", 8, 'E');
    Picture picture(kSplashWidth, kSplashHeight, 3);
    // These are exact levels, 1, 2 and 31 shifted left by 3, so dithering has nothing to alter in
    // the expected bytes.
    picture.Fill({8, 16, 248});
    const std::string png = Encode(picture, Format::kPng);
    BuildInputs inputs;
    inputs.emulatorPath = dir.file("vantrel.gba");
    inputs.outputPath = dir.file("out.gba");
    inputs.splashPath = dir.write("splash.png", png);
    AddRom(inputs);
    const BuildResult result = RunBuild(inputs);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.messages.empty());
    const std::string image = test::ReadFile(inputs.outputPath);
    ASSERT_EQ(image.size(), 8u + kSplashSize + kRomEntryBytes);
    EXPECT_EQ(image.substr(8, 2), std::string("\x41\x7C", 2));  // 1 | 2 << 5 | 31 << 10

    // Cutting the picture costs the build its splash screen but not its success: the game then
    // follows the 8 emulator bytes directly.
    inputs.splashPath = dir.write("broken.png", png.substr(0, 100));
    const BuildResult broken = RunBuild(inputs);
    ASSERT_TRUE(broken.success);
    ASSERT_EQ(broken.messages.size(), 1u);
    EXPECT_EQ(broken.messages[0].text, "Skipping splash screen.\n(the PNG picture is cut short)");
    EXPECT_FALSE(broken.splashForgotten);
    EXPECT_EQ(test::ReadFile(inputs.outputPath).size(), 8u + kRomEntryBytes);
}

TEST_F(SplashPictureTest, AFileOfTheRawScreensLengthIsCopiedEvenWhenItLooksLikeAPicture) {
    dir.write("vantrel.gba", 8, 'E');
    Picture picture(100, 100, 3);
    picture.Fill({200, 10, 10});
    const std::string bmp = Encode(picture, Format::kBmp);
    BuildInputs inputs;
    inputs.emulatorPath = dir.file("vantrel.gba");
    inputs.outputPath = dir.file("out.gba");
    AddRom(inputs);
    // Three bytes short still rounds up to kSplashSize when padded to a multiple of 4, so both
    // lengths count as a raw screen.
    for (const std::size_t length : {std::size_t{kSplashSize}, std::size_t{kSplashSize} - 3}) {
        std::string splash = bmp;
        splash.resize(length, '\x11');
        inputs.splashPath = dir.write("splash.raw", splash);
        {
            const auto file = OpenFileSource(inputs.splashPath);
            ASSERT_TRUE(file);
            ASSERT_TRUE(ConvertSplashPicture(**file).pixels) << "it decodes as a picture";
        }
        const BuildResult result = RunBuild(inputs);
        ASSERT_TRUE(result.success);
        EXPECT_TRUE(result.messages.empty());
        splash.resize(kSplashSize, '\0');
        EXPECT_TRUE(test::ReadFile(inputs.outputPath).substr(8, kSplashSize) == splash) << length;
    }
}

TEST_F(SplashPictureTest, AReadErrorInAPictureFailsTheBuild) {
    dir.write("vantrel.gba", 8, 'E');
    Picture picture(kSplashWidth, kSplashHeight, 3);
    picture.Fill({8, 16, 248});
    BuildInputs inputs;
    inputs.emulatorPath = dir.file("vantrel.gba");
    inputs.outputPath = dir.file("out.gba");
    AddRom(inputs);
    for (const Format format : {Format::kPng, Format::kBmp, Format::kJpeg}) {
        const std::string bytes = Encode(picture, format);
        inputs.splashPath = dir.write("splash", bytes);
        const std::string splash = inputs.splashPath;
        SCOPED_TRACE(static_cast<int>(format));
        // Past the header, so it is taken for a picture, but short of the end.
        const ReadFaults faults{static_cast<std::int64_t>(bytes.size() / 2), std::nullopt, {}};
        {
            const auto cut = OpenSourceWithReadFaults(splash, faults);
            ASSERT_TRUE(cut);
            EXPECT_TRUE(IsSplashPicture(**cut));
            const SplashConversion failed = ConvertSplashPicture(**cut);
            EXPECT_FALSE(failed.pixels) << "no screen from half a picture";
            EXPECT_EQ(failed.fault, PictureFault::kReadFailed);
            EXPECT_EQ(failed.error, std::errc::io_error);
        }
        // Unlike a picture that is cut short, which is skipped with a message, a failing disk has
        // to stop the build, since the picture itself may be whole.
        inputs.openSource = SourceFaultsIn(splash, faults);
        const BuildResult result = RunBuild(inputs);
        EXPECT_FALSE(result.success);
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].text,
                  "Can't read " + splash + ".\n(" +
                      std::error_code(EIO, std::generic_category()).message() + ")");
        EXPECT_FALSE(std::filesystem::exists(inputs.outputPath));
    }
}

}  // namespace
}  // namespace vantrel
