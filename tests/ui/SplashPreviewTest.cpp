#include <chrono>
#include <cstdint>
#include <string>

#include "DialogFixture.h"
#include "image/ImageWriter.h"
#include "image/SplashPicture.h"
#include "window/PictureControl.h"

namespace vantrel::test {
namespace {

using SplashPreviewTest = DialogFixture;

// A raw screen of scattered 15-bit values, a new scatter for each seed.
std::string RawScreen(std::uint32_t seed) {
    std::string raw(static_cast<std::size_t>(kSplashSize), '\0');
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kSplashWidth * kSplashHeight); ++i) {
        const std::uint32_t pixel = ((i + seed) * 2654435761U >> 7) & 0x7FFFU;
        raw[static_cast<std::size_t>(i) * 2] = static_cast<char>(pixel & 0xFF);
        raw[static_cast<std::size_t>(i) * 2 + 1] = static_cast<char>(pixel >> 8);
    }
    return raw;
}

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
    const std::string raw = RawScreen(1);
    // Three bytes short: padded with zeros, as a build pads it.
    host.ChooseNext({dir.write("s.raw", raw.substr(0, static_cast<std::size_t>(kSplashSize) - 3))});
    dlg->UserClick(kIdSplash);
    const RgbPicture& shown = dlg->splashPreview();
    EXPECT_EQ(shown.width, 240);
    EXPECT_EQ(shown.height, 160);
    std::string padded = raw.substr(0, static_cast<std::size_t>(kSplashSize) - 3);
    padded.resize(static_cast<std::size_t>(kSplashSize), '\0');
    EXPECT_EQ(shown.rgb, ExpectedColours(padded));
    // The extremes widen to the full range.
    EXPECT_EQ(ExpectedColours(std::string("\xFF\x7F\x00\x00", 4)),
              (std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0}));
    EXPECT_TRUE(host.messageBoxes().empty());

    dlg->UserClick(kIdSplash);
    EXPECT_FALSE(Checked(kIdSplash));
    EXPECT_TRUE(dlg->splashPreview().empty());
}

TEST_F(SplashPreviewTest, APictureShowsAsConvertedAndABrokenOneAsNothingWithoutAMessage) {
    const std::string raw = RawScreen(2);
    const std::vector<std::uint8_t> png =
        EncodeSplashPng(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
    // A 240 x 160 picture of 15-bit colours converts to exactly its raw screen.
    const std::string picture = dir.write("s.png", std::string(png.begin(), png.end()));
    WriteIni("[config]\nsplashfile=s.png\n");
    Start();
    EXPECT_EQ(dlg->splashPreview().rgb, ExpectedColours(raw)) << "a relative path from NGP.ini";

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
    }
    EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(SplashPreviewTest, FollowsTheFileWhenTheWindowComesBackAndBeforeABuild) {
    Start();
    const std::string first = RawScreen(3);
    const std::string path = dir.write("s.raw", first);
    // A whole second: some systems set file times to the second only.
    const auto time =
        std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(path));
    std::filesystem::last_write_time(path, time);
    host.ChooseNext({path});
    dlg->UserClick(kIdSplash);
    const int changes = host.PictureChanges(kIdSplashPreview);

    // Same size and time: taken as unchanged, so not read again.
    dir.write("s.raw", RawScreen(4));
    std::filesystem::last_write_time(path, time);
    dlg->UserActivate();
    EXPECT_EQ(dlg->splashPreview().rgb, ExpectedColours(first));
    EXPECT_EQ(host.PictureChanges(kIdSplashPreview), changes);

    const std::string second = RawScreen(5);
    Rewrite(dir, "s.raw", second, time + std::chrono::seconds(10));
    EXPECT_EQ(dlg->splashPreview().rgb, ExpectedColours(first)) << "no timers";
    dlg->UserActivate();
    EXPECT_EQ(dlg->splashPreview().rgb, ExpectedColours(second));

    // Before a build, even one the user then calls off at the chooser.
    AddFiles({"a.ngp"});
    const std::string third = RawScreen(6);
    Rewrite(dir, "s.raw", third, time + std::chrono::seconds(20));
    host.CancelNext();
    dlg->UserClick(kIdSave);
    EXPECT_EQ(dlg->splashPreview().rgb, ExpectedColours(third));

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
    host.ChooseNext({dir.write("s.raw", RawScreen(7))});
    dlg->UserClick(kIdSplash);
    dlg->UserClick(kIdSplashPreview);
    ASSERT_EQ(host.pictureBoxes().size(), 1U);
    EXPECT_EQ(host.pictureBoxes()[0].picture, dlg->splashPreview());
    EXPECT_EQ(host.pictureBoxes()[0].caption, "Vantrel");
    EXPECT_EQ(dlg->focus(), kIdSplash) << "the picture takes no focus";
}

}  // namespace
}  // namespace vantrel::test
