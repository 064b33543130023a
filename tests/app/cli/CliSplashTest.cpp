// vantrel-cli splash: pictures converted to the raw screen, and the preview.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "CliTest.h"
#include "formats/picture/PictureDecoder.h"
#include "image/SplashPicture.h"
#include "platform/File.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// The test makes a PNG from splash.raw, and the program has to turn it back into the same bytes,
// both on its own and inside an image. This works because five bits per channel survive the way to
// eight and back, and because the unused top bit of each pixel is clear in this file.
TEST_F(CliTest, SplashPicturesAreConvertedOnTheirOwnAndInABuild) {
    const std::string raw = ReadFile(dir.file("splash.raw"));
    const auto png =
        EncodeSplashPng(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    dir.write("splash.png", std::string(png.begin(), png.end()));

    Outcome run = Shell(dir.str(), "CLI splash splash.png -o out.raw");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("out.raw")), raw));
    run = Shell(dir.str(), "CLI build -o out.gba --splash splash.png Alpha.gg");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("out.gba")), Reference({"Alpha.gg"}, "splash.raw")));

    // These are refused with exit code 1: a file that is no picture, a file that is missing, and
    // an output that is the input itself. Leaving out the output altogether is a usage error and
    // gives 2.
    for (const char* command : {"CLI splash bios.sms -o no.raw", "CLI splash none.png -o no.raw",
                                "CLI splash splash.png -o splash.png"}) {
        run = Shell(dir.str(), command);
        EXPECT_EQ(run.code, 1) << command;
        EXPECT_FALSE(run.err.empty()) << command;
    }
    EXPECT_FALSE(fs::exists(dir.file("no.raw")));
    EXPECT_EQ(ReadFile(dir.file("splash.png")).size(), png.size());
    EXPECT_EQ(Shell(dir.str(), "CLI splash splash.png").code, 2);
}

// Each pixel of the PNG at `path` against the colour its 15-bit pixel in `raw` shows.
::testing::AssertionResult ShowsTheColoursOf(const std::string& path, const std::string& raw) {
    const FilePtr file = OpenForReading(path);
    const PictureResult shown = DecodePicture(file.get(), kSplashMemoryLimit);
    if (!shown.picture || shown.picture->width != kSplashWidth ||
        shown.picture->height != kSplashHeight) {
        return ::testing::AssertionFailure() << "not a 240 x 160 picture: " << shown.reason;
    }
    // Widens five bits to eight by repeating the top three below: 31 becomes 248 | 7 = 255 and 16
    // becomes 128 | 4 = 132.
    const auto eight = [](int level) { return level << 3 | level >> 2; };
    // The length of raw drives the index into the picture, so raw may be no longer than one
    // screen. A pixel is stored low byte first with red in the lowest five bits: 0x7C1F is red 31,
    // green 0, blue 31.
    for (std::size_t i = 0; i < raw.size() / 2; ++i) {
        const int pixel =
            static_cast<std::uint8_t>(raw[i * 2]) | static_cast<std::uint8_t>(raw[i * 2 + 1]) << 8;
        const std::uint8_t* got = &shown.picture->rgba[i * 4];
        for (int c = 0; c < 3; ++c) {
            if (got[c] != eight(pixel >> (5 * c) & 0x1F) || got[3] != 0xFF) {
                return ::testing::AssertionFailure() << "pixel " << i << " channel " << c;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(CliTest, ThePreviewShowsTheSplashScreenAsTheConsoleDoes) {
    // The fixed seed makes a failure repeat with the same bytes.
    std::mt19937 random(28);
    std::string raw(kSplashSize, '\0');
    for (char& byte : raw) {
        byte = static_cast<char>(random());  // the top bit of a pixel too, which shows nothing
    }
    dir.write("any.raw", raw);
    Outcome run = Shell(dir.str(), "CLI splash any.raw --preview shown.png");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Wrote shown.png: 240x160 preview of the splash screen", 0), 0u)
        << run.out;
    EXPECT_TRUE(ShowsTheColoursOf(dir.file("shown.png"), raw));
    // Three bytes short, as a build takes it: padded with zeros.
    dir.write("short.raw", raw.substr(0, raw.size() - 3));
    // Of the 76797 bytes, the last is the low byte of pixel 38398, whose high byte is then taken
    // as 0. Pixel 38399 becomes black.
    ASSERT_EQ(Shell(dir.str(), "CLI splash short.raw --preview short.png").code, 0);
    EXPECT_TRUE(ShowsTheColoursOf(dir.file("short.png"),
                                  raw.substr(0, raw.size() - 3) + std::string(3, '\0')));

    // A picture of colours between the 15-bit ones: the preview shows the dithered screen
    // that the raw file holds.
    std::string bmp("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x03\0\0\0\x02\0\0\0\x01\0\x18\0", 30);
    // The literal above needs its explicit length because it holds NULs. These zeros complete a
    // header of 54 bytes. A row has 3 pixels of 3 bytes, filled up from 9 to 12, and there are two
    // rows.
    bmp += std::string(24, '\0');
    for (int i = 0; i < 2 * 12; ++i) {
        bmp += static_cast<char>(i * 37 + 5);
    }
    dir.write("picture.bmp", bmp);
    run = Shell(dir.str(), "CLI splash picture.bmp -o made.raw --preview made.png");
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(ShowsTheColoursOf(dir.file("made.png"), ReadFile(dir.file("made.raw"))));

    const struct {
        const char* command;
        int code;
        std::string err;
    } refused[] = {
        {"CLI splash any.raw", 2, "Nothing to write: give -o, --preview or both.\n"},
        {"CLI splash any.raw --preview any.raw", 1,
         "Can't write to any.raw.\nIt is the picture itself.\n"},
        {"CLI splash any.raw -o same.raw --preview same.raw", 1,
         "Can't write to same.raw.\nIt is the raw file too.\n"},
        {"CLI splash bios.sms --preview no.png", 1,
         "bios.sms is neither a raw splash screen of 76800 bytes nor a PNG, BMP or JPEG "
         "picture.\n"},
    };
    for (const auto& c : refused) {
        run = Shell(dir.str(), c.command);
        EXPECT_EQ(run.code, c.code) << c.command;
        EXPECT_EQ(run.err, c.err) << c.command;
    }
    // The refusals have to come before anything is written, so neither output may exist.
    EXPECT_FALSE(fs::exists(dir.file("no.png")));
    EXPECT_FALSE(fs::exists(dir.file("same.raw")));
    EXPECT_TRUE(SameBytes(ReadFile(dir.file("any.raw")), raw));
}

}  // namespace
}  // namespace vantrel::test
