#include <chrono>
#include <cstdint>
#include <string>

#include "DialogFixture.h"
#include "SplashScreens.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "window/PictureControl.h"

namespace vantrel::test {
namespace {

using SplashPreviewTest = DialogFixture;

// What the console shows for a raw screen, worked out here on its own.
std::vector<std::uint8_t> ExpectedColours(const std::string& raw) {
    const auto widen = [](int level) { return static_cast<std::uint8_t>(level << 3 | level >> 2); };
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int pixel = static_cast<std::uint8_t>(raw[i]) | static_cast<std::uint8_t>(raw[i + 1])
                                                                  << 8;
        rgb.push_back(widen(pixel & 0x1F));
        rgb.push_back(widen(pixel >> 5 & 0x1F));
        rgb.push_back(widen(pixel >> 10 & 0x1F));
    }
    return rgb;
}

// The half-size preview of those colours, worked out here on its own: each pixel the
// rounded mean of a square of four.
std::vector<std::uint8_t> HalfSize(const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> half;
    const auto at = [&](int x, int y, int channel) {
        return static_cast<int>(rgb[static_cast<std::size_t>(y * kSplashWidth + x) * 3 +
                                    static_cast<std::size_t>(channel)]);
    };
    for (int y = 0; y < kSplashHeight; y += 2) {
        for (int x = 0; x < kSplashWidth; x += 2) {
            for (int channel = 0; channel < 3; ++channel) {
                const int sum = at(x, y, channel) + at(x + 1, y, channel) + at(x, y + 1, channel) +
                                at(x + 1, y + 1, channel);
                half.push_back(static_cast<std::uint8_t>((sum + 2) / 4));
            }
        }
    }
    return half;
}

// A raw screen of squares of four pixels alike, each square its own scattered colour.
std::string SquaresScreen() {
    std::string raw(static_cast<std::size_t>(kSplashSize), '\0');
    for (int y = 0; y < kSplashHeight; ++y) {
        for (int x = 0; x < kSplashWidth; ++x) {
            const auto square = static_cast<std::uint32_t>(y / 2 * kSplashWidth + x / 2);
            const std::uint32_t pixel = (square * 2654435761U >> 9) & 0x7FFFU;
            const auto i = static_cast<std::size_t>(y * kSplashWidth + x) * 2;
            raw[i] = static_cast<char>(pixel & 0xFF);
            raw[i + 1] = static_cast<char>(pixel >> 8);
        }
    }
    return raw;
}

// A new version of a file: new bytes, written at `when`, whole seconds apart from the
// last version so that no file system's coarse times hide the change.
void Rewrite(const TempDir& dir, const std::string& name, const std::string& bytes,
             std::filesystem::file_time_type when) {
    std::filesystem::last_write_time(dir.write(name, bytes), when);
}

TEST_F(SplashPreviewTest, ShowsARawFileInItsOwnColoursAndNothingOnceUnticked) {
    Start();
    ShowOptions();
    EXPECT_TRUE(dlg->splashPreview().empty());
    const std::string raw = ScatteredRawScreen(1);
    // Three bytes short: padded with zeros, as a build pads it.
    host.ChooseNext({dir.write("s.raw", raw.substr(0, static_cast<std::size_t>(kSplashSize) - 3))});
    dlg->UserClick(kIdSplash);
    const RgbPicture& whole = dlg->splashScreen();
    EXPECT_EQ(whole.width, 240);
    EXPECT_EQ(whole.height, 160);
    std::string padded = raw.substr(0, static_cast<std::size_t>(kSplashSize) - 3);
    padded.resize(static_cast<std::size_t>(kSplashSize), '\0');
    EXPECT_EQ(whole.rgb, ExpectedColours(padded));
    // The extremes widen to the full range.
    EXPECT_EQ(ExpectedColours(std::string("\xFF\x7F\x00\x00", 4)),
              (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0}));
    // The column shows it at half size, each pixel the mean of four.
    const RgbPicture& half = dlg->splashPreview();
    EXPECT_EQ(half.width, 120);
    EXPECT_EQ(half.height, 80);
    EXPECT_EQ(half.rgb, HalfSize(ExpectedColours(padded)));
    EXPECT_TRUE(dlg->GetDlgItem(kIdSplashPreview)->IsWindowEnabled());
    EXPECT_TRUE(host.messageBoxes().empty());

    dlg->UserClick(kIdSplash);
    EXPECT_FALSE(Checked(kIdSplash));
    EXPECT_TRUE(dlg->splashPreview().empty());
    EXPECT_TRUE(dlg->splashScreen().empty());
    EXPECT_FALSE(dlg->GetDlgItem(kIdSplashPreview)->IsWindowEnabled()) << "no tab stop";
}

TEST_F(SplashPreviewTest, AtHalfSizeEachPixelIsTheColourOfItsSquare) {
    Start();
    const std::string raw = SquaresScreen();
    host.ChooseNext({dir.write("s.raw", raw)});
    dlg->UserClick(kIdSplash);
    // Where each square of four is one colour, the preview holds exactly those colours.
    const std::vector<std::uint8_t> colours = ExpectedColours(raw);
    std::vector<std::uint8_t> squares;
    for (int y = 0; y < kSplashHeight; y += 2) {
        for (int x = 0; x < kSplashWidth; x += 2) {
            const auto at = static_cast<std::size_t>(y * kSplashWidth + x) * 3;
            squares.insert(squares.end(), colours.begin() + static_cast<long>(at),
                           colours.begin() + static_cast<long>(at) + 3);
        }
    }
    EXPECT_EQ(dlg->splashPreview().rgb, squares);
    // Four unlike pixels give their rounded mean: 0, 8, 16 and 255 make 70.
    const RgbPicture four{2, 2, {0, 0, 0, 8, 8, 8, 16, 16, 16, 255, 255, 255}};
    EXPECT_EQ(HalvedPicture(four), (RgbPicture{1, 1, {70, 70, 70}}));
    EXPECT_TRUE(HalvedPicture(RgbPicture{1, 1, {1, 2, 3}}).empty());
}

TEST_F(SplashPreviewTest, APictureShowsAsConvertedAndABrokenOneAsNothingWithoutAMessage) {
    const std::string raw = ScatteredRawScreen(2);
    const std::vector<std::uint8_t> png =
        EncodeSplashPng(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    // A 240 x 160 picture of 15-bit colours converts to exactly its raw screen.
    const std::string picture = dir.write("s.png", std::string(png.begin(), png.end()));
    WriteIni("[config]\nsplashfile=s.png\n");
    Start();
    EXPECT_EQ(dlg->splashScreen().rgb, ExpectedColours(raw)) << "a relative path from NGP.ini";

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut.png", std::string(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"text.raw", std::string(1000, 't')},
        {"empty.bin", ""},
    };
    for (const Case& broken : cases) {
        dlg->UserClick(kIdSplash);
        host.ChooseNext({dir.write(broken.name, broken.bytes)});
        dlg->UserClick(kIdSplash);
        EXPECT_TRUE(Checked(kIdSplash)) << broken.name;
        EXPECT_TRUE(dlg->splashPreview().empty()) << broken.name;
        EXPECT_TRUE(dlg->splashScreen().empty()) << broken.name;
    }
    EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(SplashPreviewTest, FollowsTheFileWhenTheWindowComesBackAndBeforeABuild) {
    Start();
    const std::string first = ScatteredRawScreen(3);
    const std::string path = dir.write("s.raw", first);
    // A whole second: some systems set file times to the second only.
    const auto time =
        std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(path));
    std::filesystem::last_write_time(path, time);
    host.ChooseNext({path});
    dlg->UserClick(kIdSplash);
    const int changes = host.PictureChanges(kIdSplashPreview);

    // Same size and time: taken as unchanged, so not read again.
    dir.write("s.raw", ScatteredRawScreen(4));
    std::filesystem::last_write_time(path, time);
    dlg->UserActivate();
    EXPECT_EQ(dlg->splashScreen().rgb, ExpectedColours(first));
    EXPECT_EQ(host.PictureChanges(kIdSplashPreview), changes);

    const std::string second = ScatteredRawScreen(5);
    Rewrite(dir, "s.raw", second, time + std::chrono::seconds(10));
    EXPECT_EQ(dlg->splashScreen().rgb, ExpectedColours(first)) << "no timers";
    dlg->UserActivate();
    EXPECT_EQ(dlg->splashScreen().rgb, ExpectedColours(second));

    // Before a build, even one the user then calls off at the chooser.
    AddFiles({"a.ngp"});
    const std::string third = ScatteredRawScreen(6);
    Rewrite(dir, "s.raw", third, time + std::chrono::seconds(20));
    host.CancelNext();
    dlg->UserClick(kIdSave);
    EXPECT_EQ(dlg->splashScreen().rgb, ExpectedColours(third));

    // A file that went away leaves the preview empty; the build tells why.
    std::filesystem::remove(path);
    dlg->UserActivate();
    EXPECT_TRUE(dlg->splashPreview().empty());
    EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(SplashPreviewTest, AClickShowsTheScreenAtFullSize) {
    Start();
    ShowOptions();
    dlg->UserClick(kIdSplashPreview);
    EXPECT_TRUE(host.pictureBoxes().empty()) << "nothing to show";
    host.ChooseNext({dir.write("s.raw", ScatteredRawScreen(7))});
    dlg->UserClick(kIdSplash);
    dlg->UserClick(kIdSplashPreview);
    ASSERT_EQ(host.pictureBoxes().size(), 1U);
    EXPECT_EQ(host.pictureBoxes()[0].picture, dlg->splashScreen());
    EXPECT_EQ(host.pictureBoxes()[0].caption, "Vantrel");
    EXPECT_EQ(dlg->focus(), kIdSplash) << "the picture takes no focus";
    // From the keyboard: Tab past "BIOS games" (off with no BIOS), then Space or Enter.
    dlg->UserFocus(kIdBios2);
    dlg->UserKey(DialogKey::kTab);
    EXPECT_EQ(dlg->focus(), kIdSplashPreview);
    dlg->UserKey(DialogKey::kSpace);
    dlg->UserKey(DialogKey::kEnter);
    ASSERT_EQ(host.pictureBoxes().size(), 3U);
    EXPECT_EQ(host.pictureBoxes()[2].picture, dlg->splashScreen());
    // While the pointer rests on it, the whole screen shows beside it.
    EXPECT_EQ(dlg->Item<PictureControl>(kIdSplashPreview).GetHoverPicture(), dlg->splashScreen());
}

}  // namespace
}  // namespace vantrel::test
