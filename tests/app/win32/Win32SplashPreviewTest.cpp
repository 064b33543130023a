// The splash preview and its picture box on the Win32 host.
#include "Win32HostTest.h"
#include "Win32HoverView.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::test {
namespace {

// A raw screen of four quarters, each one 15-bit colour, turned by `shift`; and the
// colours (as COLORREF) the quarters show as.
std::string QuarterScreen(int shift) {
    static constexpr std::uint16_t kPixels[4] = {0x001F, 0x03E0, 0x7C00, 0x4210};
    std::string raw;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const std::uint16_t pixel = kPixels[((x < 120 ? 0 : 1) + (y < 80 ? 0 : 2) + shift) % 4];
            raw.push_back(static_cast<char>(pixel & 0xFF));
            raw.push_back(static_cast<char>(pixel >> 8));
        }
    }
    return raw;
}

std::vector<COLORREF> QuarterColours(int shift) {
    static const COLORREF kShown[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                       RGB(132, 132, 132)};
    std::vector<COLORREF> colours;
    for (int quarter = 0; quarter < 4; ++quarter) {
        colours.push_back(kShown[(quarter + shift) % 4]);
    }
    return colours;
}

// What the picture control shows, read back from its bitmap: the colour at the middle of
// each quarter of the picture, fitted to the control as the host fits it.
std::vector<COLORREF> ShownQuarters(HWND control) {
    const auto bitmap =
        reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) {
        return {};
    }
    const int width = section.dsBm.bmWidth;
    const int height = section.dsBm.bmHeight;
    int shownWidth = width;
    int shownHeight = width * 160 / 240;
    if (shownHeight > height) {
        shownHeight = height;
        shownWidth = height * 240 / 160;
    }
    const int left = (width - shownWidth) / 2;
    const int top = (height - shownHeight) / 2;
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    std::vector<COLORREF> colours;
    for (const auto& [fx, fy] :
         {std::pair{1, 1}, std::pair{3, 1}, std::pair{1, 3}, std::pair{3, 3}}) {
        const int x = left + shownWidth * fx / 4;
        const int y = top + shownHeight * fy / 4;
        const std::uint8_t* pixel =
            bits + static_cast<std::size_t>(y) * section.dsBm.bmWidthBytes + x * 3;
        colours.push_back(RGB(pixel[2], pixel[1], pixel[0]));
    }
    return colours;
}

// What the picture box showed while it was open; the timer below reads it and closes it,
// as the box runs a modal loop of its own.
struct PictureBoxSeen {
    bool shown = false;
    std::string caption;
    std::vector<COLORREF> quarters;
    SIZE size{};
};

PictureBoxSeen& ShownPictureBox() {
    static PictureBoxSeen seen;
    return seen;
}

void CALLBACK ReadAndCloseThePictureBox(HWND, UINT, UINT_PTR, DWORD) {
    PictureBoxSeen& seen = ShownPictureBox();
    HWND box = GetActiveWindow();
    HWND picture = box ? GetDlgItem(box, 100) : nullptr;
    if (!picture || seen.shown) {
        return;
    }
    seen.shown = true;
    seen.caption = Text(box);
    seen.quarters = ShownQuarters(picture);
    RECT area{};
    GetClientRect(picture, &area);
    seen.size = SIZE{area.right, area.bottom};
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST_F(Win32HostTest, TheSplashPreviewShowsTheRawColoursAndFollowsTheFile) {
    const HWND preview = Item(kIdSplashPreview);
    ASSERT_TRUE(preview);
    EXPECT_EQ(Style(preview) & SS_TYPEMASK, SS_BITMAP);
    RECT client{};
    GetClientRect(preview, &client);
    const std::vector<COLORREF> face(4, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(ShownQuarters(preview), face) << "empty before a splash is set";

    const std::string splash = dir.write("s.raw", QuarterScreen(0));
    answers.push_back(ChooserAnswer{{splash}, 1});
    Click(kIdTogglePanel);
    Click(kIdSplash);
    EXPECT_EQ(ShownQuarters(preview), QuarterColours(0));
    // The bitmap is the control's own size, so nothing stretches it.
    BITMAP size{};
    GetObjectW(reinterpret_cast<HBITMAP>(SendMessageW(preview, STM_GETIMAGE, IMAGE_BITMAP, 0)),
               sizeof(size), &size);
    EXPECT_EQ(size.bmWidth, client.right);
    EXPECT_EQ(size.bmHeight, client.bottom);

    // Changed while another window was active, shown once this one is active again.
    dir.write("s.raw", QuarterScreen(1));
    std::filesystem::last_write_time(
        splash, std::filesystem::last_write_time(splash) + std::chrono::seconds(10));
    SendMessageW(host.window(), WM_ACTIVATE, WA_ACTIVE, 0);
    host.ProcessMessages();
    EXPECT_EQ(ShownQuarters(preview), QuarterColours(1));

    // A click shows the screen in a box of its own, at the desktop's scale.
    ShownPictureBox() = {};
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, ReadAndCloseThePictureBox);
    SendMessageW(host.window(), WM_COMMAND, MAKEWPARAM(kIdSplashPreview, STN_CLICKED),
                 reinterpret_cast<LPARAM>(preview));
    KillTimer(nullptr, timer);
    const PictureBoxSeen& seen = ShownPictureBox();
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, kProgramCaption);
    EXPECT_EQ(seen.quarters, QuarterColours(1));
    EXPECT_EQ(seen.size.cx, MulDiv(240, test::ScreenDpi(), 96));
    EXPECT_EQ(seen.size.cy, MulDiv(160, test::ScreenDpi(), 96));

    Click(kIdSplash);
    EXPECT_EQ(ShownQuarters(preview), face) << "empty once unticked";
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace vantrel::test
