/*
 * Scales an RGB picture into a 24-bit bitmap and shows it either in a popup that HoverView keeps
 * or in a modal box with an OK button. MakePictureBitmap does the drawing for both. The static
 * controls only borrow the bitmap's handle, so its owner, HoverView or the BoxState on
 * RunPictureBox's stack, must hold it for as long as the control may paint. The modal box gets its
 * real sizes in LayOutBox, on WM_INITDIALOG.
 */
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/win32/Win32Picture.h"
#include "app/win32/Win32Template.h"

namespace vantrel {

namespace {

// The picture box's controls.
constexpr int kPictureId = 100;
// Around the picture and between it and the button, in pixels at the reference font.
constexpr int kBoxMargin = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
// The screen the reference pixels are drawn for.
constexpr int kReferenceDpi = 96;

// All sizes are in pixels, already scaled by RunPictureBox. The bitmap stays null until LayOutBox
// makes it, and is freed when RunPictureBox returns, after the dialog is gone.
struct BoxState {
    const PictureBoxRequest* request;
    int width;
    int height;
    int margin;
    int buttonWidth;
    int buttonHeight;
    BitmapPtr bitmap;
};

// Stacks margin, picture, margin, button, margin. A picture of 640 by 400 with a margin of 20 and
// a button of 150 by 46 gives a client area of 680 by 506, with the button at 265, 440.
void LayOutBox(HWND box, BoxState& state) {
    HWND picture = GetDlgItem(box, kPictureId);
    HWND button = GetDlgItem(box, IDOK);
    state.bitmap = MakePictureBitmap(state.request->picture, state.width, state.height,
                                     WindowRect{0, 0, state.width, state.height}, 0);
    SetWindowPos(picture, nullptr, state.margin, state.margin, state.width, state.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(state.bitmap.get()));
    const int clientWidth = state.width + 2 * state.margin;
    const int clientHeight = state.height + 3 * state.margin + state.buttonHeight;
    SetWindowPos(button, nullptr, (clientWidth - state.buttonWidth) / 2,
                 state.height + 2 * state.margin, state.buttonWidth, state.buttonHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)));
    // Centred on the owner, as a message box is.
    RECT owner{};
    GetWindowRect(GetWindow(box, GW_OWNER), &owner);
    const int boxWidth = frame.right - frame.left;
    const int boxHeight = frame.bottom - frame.top;
    // Half the sum of the owner's edges is its middle: an owner from 100 to 900 and a box 600 wide
    // give (1000 - 600) / 2 = 200.
    SetWindowPos(box, nullptr, (owner.left + owner.right - boxWidth) / 2,
                 (owner.top + owner.bottom - boxHeight) / 2, boxWidth, boxHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK PictureBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The state is needed for this message alone, so it is not stored with the window.
            LayOutBox(box, *reinterpret_cast<BoxState*>(lParam));
            return TRUE;
        case WM_COMMAND:
            // The button tells of its focus too (BS_NOTIFY): only a click closes the box.
            if ((LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) &&
                HIWORD(wParam) == BN_CLICKED) {
                EndDialog(box, IDOK);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

void BitmapDeleter::operator()(HBITMAP__* bitmap) const {
    DeleteObject(bitmap);
}

// Paints in three layers, each over the last: the face colour everywhere, a shadow block as large
// as the picture with its outline, then the picture, which leaves just the ring of the block in
// sight. Returns null when a size is not positive or the bitmap cannot be created. The pixel
// memory belongs to the bitmap and goes with it.
BitmapPtr MakePictureBitmap(const RgbPicture& picture, int width, int height,
                            const WindowRect& shown, int outline) {
    const int shownWidth = shown.width;
    const int shownHeight = shown.height;
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    BitmapPtr bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) {
        return nullptr;
    }
    // Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and a stride
    // of 16, a width of 4 exactly 12.
    const auto stride = static_cast<std::size_t>((width * 3 + 3) & ~3);
    auto* rows = static_cast<std::uint8_t*>(bits);
    const auto put = [&](int x, int y, COLORREF colour) {
        // Clips, so the outline and the picture may reach past the bitmap's edges without writing
        // outside its memory.
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        std::uint8_t* out =
            rows + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
        // A 24-bit DIB stores blue first, while the source picture has red first.
        out[0] = GetBValue(colour);
        out[1] = GetGValue(colour);
        out[2] = GetRValue(colour);
    };
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            put(x, y, face);
        }
    }
    if (picture.empty() || shownWidth <= 0 || shownHeight <= 0) {
        return bitmap;
    }
    const int left = shown.left;
    const int top = shown.top;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    for (int y = top - outline; y < top + shownHeight + outline; ++y) {
        for (int x = left - outline; x < left + shownWidth + outline; ++x) {
            put(x, y, shadow);
        }
    }
    // Takes the nearest source pixel, rounded down. With 4 source columns shown 10 wide, x = 2
    // gives 8 / 10 = 0, x = 3 gives 12 / 10 = 1 and x = 9 gives 36 / 10 = 3, so the last column is
    // never passed. The product is formed in 64 bits so that it cannot overflow.
    for (int y = 0; y < shownHeight; ++y) {
        const int sourceY =
            static_cast<int>(static_cast<long long>(y) * picture.height / shownHeight);
        for (int x = 0; x < shownWidth; ++x) {
            const int sourceX =
                static_cast<int>(static_cast<long long>(x) * picture.width / shownWidth);
            // The source has three bytes a pixel and no padding between its rows, unlike the
            // bitmap.
            const std::uint8_t* rgb =
                picture.rgb.data() +
                (static_cast<std::size_t>(sourceY) * static_cast<std::size_t>(picture.width) +
                 static_cast<std::size_t>(sourceX)) *
                    3;
            put(left + x, top + y, RGB(rgb[0], rgb[1], rgb[2]));
        }
    }
    GdiFlush();
    return bitmap;
}

// MulDiv rounds to the nearest pixel: 23 at 120 dpi is 28.75, so 29.
int DevicePixels(int pixels, int dpi) {
    return MulDiv(pixels, dpi, kReferenceDpi);
}

// Falls back to the reference 96 when the screen gives no usable value, so callers can scale by
// the result unchecked.
int ScreenDpi(HWND window) {
    HDC dc = GetDC(window);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : kReferenceDpi;
    if (dc) {
        ReleaseDC(window, dc);
    }
    return dpi > 0 ? dpi : kReferenceDpi;
}

HoverView::~HoverView() {
    // The window goes first; bitmap_ is freed after this body, when no control can paint with it
    // any more.
    if (window_) {
        ::DestroyWindow(window_);
    }
}

// Creates the popup on the first call and reuses it afterwards, so `owner` counts only then.
// SS_REALSIZECONTROL stretches the bitmap to the control, so `place` should have the bitmap's size
// to keep the pixels sharp: 66 wide for a width of 64 and an outline of 1.
void HoverView::Show(HWND owner, const RgbPicture& picture, int width, int height, int outline,
                     const WindowRect& place) {
    if (!window_) {
        // A static without SS_NOTIFY lets the pointer through to the window beneath.
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"STATIC",
                                  nullptr, WS_POPUP | SS_BITMAP | SS_REALSIZECONTROL, 0, 0, 0, 0,
                                  owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window_) {
            return;
        }
    }
    BitmapPtr bitmap = MakePictureBitmap(picture, width + 2 * outline, height + 2 * outline,
                                         WindowRect{outline, outline, width, height}, outline);
    SendMessageW(window_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
    // Frees the previous bitmap, and so must follow STM_SETIMAGE: until then the control still
    // uses the old handle.
    bitmap_ = std::move(bitmap);
    SetWindowPos(window_, HWND_TOPMOST, place.left, place.top, place.width, place.height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Keeps the window and its bitmap for the next Show.
void HoverView::Hide() {
    if (window_) {
        ShowWindow(window_, SW_HIDE);
    }
}

HWND HoverView::shown() const {
    return window_ && IsWindowVisible(window_) ? window_ : nullptr;
}

void RunPictureBox(HWND owner, const PictureBoxRequest& request, int width, int height,
                   const std::string& fontName, int pointSize) {
    // Laid out in pixels once the box exists; the template only names the controls.
    DialogTemplate tmpl;
    tmpl.width = 100;
    tmpl.height = 100;
    tmpl.fontName = fontName;
    tmpl.fontPointSize = pointSize;
    tmpl.caption = request.caption;
    tmpl.controls = {
        {kPictureId, ControlKind::kPicture, "", 0, 0, 10, 10, kStyleNone, false, false},
        {IDOK, ControlKind::kPushButton, "OK", 0, 0, 10, 10, kStyleNone, true, true},
    };
    std::vector<std::uint16_t> data = BuildWin32Template(tmpl);
    BoxState state{&request, width, height, 0, 0, 0, nullptr};
    // Sizes given at the picture's own scale grow as the picture does.
    const int scale = std::max(1, request.picture.width);
    state.margin = MulDiv(kBoxMargin, width, scale);
    state.buttonWidth = MulDiv(kButtonWidth, width, scale);
    state.buttonHeight = MulDiv(kButtonHeight, width, scale);
    // Returns only once the box is closed, so `data` and `state` can live on this stack.
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEW>(data.data()), owner, PictureBoxProc,
                            reinterpret_cast<LPARAM>(&state));
}

}  // namespace vantrel
