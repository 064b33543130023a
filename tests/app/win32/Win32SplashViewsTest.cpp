// The splash preview in the native Win32 window, read back from the bitmaps the host
// draws: at half size, pixel for pixel, where it fits the column; the whole screen
// beside it while the pointer rests on it; reached with Tab and opened with Space.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "SplashScreens.h"
#include "TempDir.h"
#include "Win32HoverView.h"
#include "app/win32/Win32Host.h"
#include "image/SplashPicture.h"
#include "ui/BuilderDlg.h"
#include "ui/ControlIds.h"

namespace vantrel {
namespace {

// The picture a static shows, pixel by pixel.
struct Shown {
    int width = 0;
    int height = 0;
    const std::uint8_t* bits = nullptr;
    int stride = 0;

    COLORREF At(int x, int y) const {
        const std::uint8_t* pixel = bits + static_cast<std::size_t>(y) * stride + x * 3;
        return RGB(pixel[2], pixel[1], pixel[0]);
    }
};

Shown ShownBitmap(HWND control) {
    const auto bitmap =
        reinterpret_cast<HBITMAP>(SendMessageW(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) {
        return {};
    }
    return Shown{section.dsBm.bmWidth, section.dsBm.bmHeight,
                 static_cast<const std::uint8_t*>(section.dsBm.bmBits), section.dsBm.bmWidthBytes};
}

// Every device pixel from `left`, `top` on is the colour of the picture's pixel it stands
// for, and the outline round it is of one colour; what is not, or nothing.
std::string Mismatch(const Shown& shown, int left, int top, const RgbPicture& picture) {
    const int dpi = test::ScreenDpi();
    const int width = MulDiv(picture.width, dpi, 96);
    const int height = MulDiv(picture.height, dpi, 96);
    if (left < 1 || top < 1 || left + width >= shown.width || top + height >= shown.height) {
        return "no room in " + std::to_string(shown.width) + "x" + std::to_string(shown.height);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto* rgb =
                picture.rgb.data() +
                static_cast<std::size_t>((y * 96 / dpi) * picture.width + x * 96 / dpi) * 3;
            if (shown.At(left + x, top + y) != RGB(rgb[0], rgb[1], rgb[2])) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    const COLORREF outline = GetSysColor(COLOR_BTNSHADOW);
    if (shown.At(left - 1, top - 1) != outline || shown.At(left + width, top + height) != outline) {
        return "no outline";
    }
    return {};
}

class Win32SplashViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        dir.write("s.raw", test::ScatteredRawScreen());
        dir.write("NGP.ini", "[config]\r\nsplashfile=s.raw\r\n");
        dialog = std::make_unique<CBuilderDlg>("vantrel-builder");
        dialog->Create(host);
        host.Show();
        host.ProcessMessages();
        SendMessageW(Item(kIdTogglePanel), BM_CLICK, 0, 0);
        host.ProcessMessages();
    }
    void TearDown() override {
        dialog.reset();
        std::filesystem::current_path(saved_);
    }
    HWND Item(int id) const { return GetDlgItem(host.window(), id); }
    void Press(WPARAM key) {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 0);
        host.ProcessMessages();
        PostMessageW(GetFocus(), WM_KEYUP, key, LPARAM{3} << 30);
        host.ProcessMessages();
    }

    test::TempDir dir;
    Win32Host host;
    std::unique_ptr<CBuilderDlg> dialog;

  private:
    std::filesystem::path saved_;
};

TEST_F(Win32SplashViewsTest, IsTheHalvedScreenPixelForPixelWhereItFits) {
    const RgbPicture& half = dialog->splashPreview();
    ASSERT_EQ(half, HalvedPicture(dialog->splashScreen()));
    ASSERT_EQ(half.width, 120);
    const HWND preview = Item(kIdSplashPreview);
    const Shown shown = ShownBitmap(preview);
    RECT client{};
    GetClientRect(preview, &client);
    ASSERT_EQ(shown.width, client.right);
    // At the right of the control, halfway down.
    const int dpi = test::ScreenDpi();
    const int outline = MulDiv(1, dpi, 96);
    const int left = shown.width - outline - MulDiv(120, dpi, 96);
    const int top = (shown.height - MulDiv(80, dpi, 96)) / 2;
    EXPECT_EQ(Mismatch(shown, left, top, half), "");

    // Within the window and over no other control but its group box.
    RECT place{};
    GetWindowRect(preview, &place);
    RECT inside{};
    GetClientRect(host.window(), &inside);
    MapWindowPoints(host.window(), nullptr, reinterpret_cast<POINT*>(&inside), 2);
    RECT both{};
    EXPECT_TRUE(IntersectRect(&both, &place, &inside) && EqualRect(&both, &place));
    for (const auto& control : dialog->controls()) {
        const HWND other = Item(control->id());
        if (control->id() == kIdSplashPreview || control->kind() == ControlKind::kGroupBox ||
            !other || !IsWindowVisible(other)) {
            continue;
        }
        RECT theirs{};
        GetWindowRect(other, &theirs);
        EXPECT_FALSE(IntersectRect(&both, &place, &theirs)) << "control " << control->id();
    }
}

TEST_F(Win32SplashViewsTest, ShowsTheWholeScreenBesideItWhileThePointerRests) {
    const HWND preview = Item(kIdSplashPreview);
    EXPECT_EQ(host.hoverView(), nullptr);
    SendMessageW(preview, WM_MOUSEHOVER, 0, MAKELPARAM(4, 4));
    const HWND view = host.hoverView();
    ASSERT_NE(view, nullptr);
    const int outline = MulDiv(1, test::ScreenDpi(), 96);
    EXPECT_EQ(Mismatch(ShownBitmap(view), outline, outline, dialog->splashScreen()), "");
    EXPECT_FALSE(test::ShownHoverView(view, preview).coversControl);
    // Neither the focus nor the pointer goes to it.
    EXPECT_NE(GetWindowLongPtrW(view, GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    EXPECT_EQ(GetWindowLongPtrW(view, GWL_STYLE) & SS_NOTIFY, 0);
    EXPECT_NE(GetActiveWindow(), view);

    // Gone once the pointer leaves, or the window is no longer the active one.
    SendMessageW(preview, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(host.hoverView(), nullptr);
    SendMessageW(preview, WM_MOUSEHOVER, 0, MAKELPARAM(4, 4));
    EXPECT_NE(host.hoverView(), nullptr);
    SendMessageW(host.window(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(host.hoverView(), nullptr);
    // Unticked, the preview brings nothing up.
    SendMessageW(Item(kIdSplash), BM_CLICK, 0, 0);
    host.ProcessMessages();
    SendMessageW(preview, WM_MOUSEHOVER, 0, MAKELPARAM(4, 4));
    EXPECT_EQ(host.hoverView(), nullptr);
}

TEST_F(Win32SplashViewsTest, TabReachesItAndSpaceOpensTheWholeScreen) {
    int boxes = 0;
    host.SetPictureBoxHook([&](const PictureBoxRequest& request, int width, int height) {
        ++boxes;
        EXPECT_EQ(request.picture, dialog->splashScreen());
        EXPECT_EQ(width, MulDiv(240, test::ScreenDpi(), 96));
        EXPECT_EQ(height, MulDiv(160, test::ScreenDpi(), 96));
    });
    // "BIOS games" is off with no BIOS: from "GameGear BIOS", Tab goes to the preview.
    SetFocus(Item(kIdBios2));
    host.ProcessMessages();
    ASSERT_EQ(dialog->focus(), kIdBios2);
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(kIdSplashPreview));
    EXPECT_EQ(dialog->focus(), kIdSplashPreview);
    Press(VK_SPACE);
    Press(VK_RETURN);
    EXPECT_EQ(boxes, 2);
}

}  // namespace
}  // namespace vantrel
