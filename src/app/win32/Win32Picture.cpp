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

struct BoxState {
    const PictureBoxRequest* request;
    int width;
    int height;
    int margin;
    int buttonWidth;
    int buttonHeight;
    BitmapPtr bitmap;
};

void LayOutBox(HWND box, BoxState& state) {
    HWND picture = GetDlgItem(box, kPictureId);
    HWND button = GetDlgItem(box, IDOK);
    state.bitmap = MakePictureBitmap(state.request->picture, state.width, state.height);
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
    SetWindowPos(box, nullptr, (owner.left + owner.right - boxWidth) / 2,
                 (owner.top + owner.bottom - boxHeight) / 2, boxWidth, boxHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK PictureBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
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

BitmapPtr MakePictureBitmap(const RgbPicture& picture, int width, int height) {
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
    const auto stride = static_cast<std::size_t>((width * 3 + 3) & ~3);
    auto* rows = static_cast<std::uint8_t*>(bits);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rows + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = GetBValue(face);
            row[x * 3 + 1] = GetGValue(face);
            row[x * 3 + 2] = GetRValue(face);
        }
    }
    if (picture.empty()) {
        return bitmap;
    }
    // As large as fits, the aspect kept: the limiting side fills its length.
    int shownWidth = width;
    int shownHeight =
        static_cast<int>(static_cast<long long>(width) * picture.height / picture.width);
    if (shownHeight > height) {
        shownHeight = height;
        shownWidth =
            static_cast<int>(static_cast<long long>(height) * picture.width / picture.height);
    }
    const int left = (width - shownWidth) / 2;
    const int top = (height - shownHeight) / 2;
    for (int y = 0; y < shownHeight; ++y) {
        const int sourceY =
            static_cast<int>(static_cast<long long>(y) * picture.height / shownHeight);
        std::uint8_t* row = rows + static_cast<std::size_t>(top + y) * stride;
        for (int x = 0; x < shownWidth; ++x) {
            const int sourceX =
                static_cast<int>(static_cast<long long>(x) * picture.width / shownWidth);
            const std::uint8_t* rgb =
                picture.rgb.data() +
                (static_cast<std::size_t>(sourceY) * static_cast<std::size_t>(picture.width) +
                 static_cast<std::size_t>(sourceX)) *
                    3;
            std::uint8_t* out = row + static_cast<std::size_t>(left + x) * 3;
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }
    GdiFlush();
    return bitmap;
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
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<LPCDLGTEMPLATEW>(data.data()), owner, PictureBoxProc,
                            reinterpret_cast<LPARAM>(&state));
}

}  // namespace vantrel
