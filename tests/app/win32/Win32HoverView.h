#pragma once

// Reads back what a Win32 host's hover view shows, for the tests of both Win32 windows.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "HostScenarios.h"

namespace vantrel::test {

inline int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// What a hover view shows: its picture inside the outline, in device-independent pixels.
inline HostDriver::HoverShown ShownHoverView(HWND view, HWND control) {
    HostDriver::HoverShown shown;
    const auto bitmap =
        reinterpret_cast<HBITMAP>(SendMessageW(view, STM_GETIMAGE, IMAGE_BITMAP, 0));
    DIBSECTION section{};
    if (bitmap && GetObjectW(bitmap, sizeof(section), &section) == sizeof(section)) {
        const int dpi = ScreenDpi();
        const int width = section.dsBm.bmWidth;
        const int height = section.dsBm.bmHeight;
        const int outline = MulDiv(1, dpi, 96);
        shown.size =
            WindowSize{MulDiv(width - 2 * outline, 96, dpi), MulDiv(height - 2 * outline, 96, dpi)};
        const auto* pixel = static_cast<const std::uint8_t*>(section.dsBm.bmBits) +
                            static_cast<std::size_t>(height / 2) * section.dsBm.bmWidthBytes +
                            static_cast<std::size_t>(width / 2) * 3;
        shown.middle = {pixel[2], pixel[1], pixel[0]};
    }
    RECT a{};
    RECT b{};
    RECT both{};
    GetWindowRect(view, &a);
    GetWindowRect(control, &b);
    shown.coversControl = IntersectRect(&both, &a, &b) != FALSE;
    return shown;
}

}  // namespace vantrel::test
