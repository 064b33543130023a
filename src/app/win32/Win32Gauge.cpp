/*
 * Paints a progress bar itself while keeping the native control's range, position, state and text
 * current for whatever queries it. Show copies the gauge's labels, fill and warning, updates the
 * control and asks for a repaint; the subclass procedure then routes paint messages to Paint,
 * which works from those copies. The subclass and a window property both hold a bare pointer to
 * the object, so its address must stay put, and it must be destroyed while the bar's window still
 * exists.
 */
#include <windows.h>

#include <commctrl.h>

#include <string_view>
#include <utility>

#include "app/win32/Win32Gauge.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

constexpr COLORREF kOnWarning = RGB(0xFF, 0xFF, 0xFF);
// Room between a label and the bar's ends, in pixels.
constexpr int kLabelPadding = 2;
// The subclass's ID: one gauge a bar.
constexpr UINT_PTR kGaugeSubclass = 1;
// The window property that finds a bar's gauge: MinGW's import library lacks
// GetWindowSubclass.
constexpr wchar_t kGaugeProperty[] = L"VantrelGauge";

LRESULT CALLBACK GaugeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR data) {
    const auto* gauge = reinterpret_cast<const GaugeBar*>(data);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the paint covers it all
        case WM_TIMER:
            return 0;  // the styled bar's glow and its sliding fill would draw over ours
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            // BeginPaint also validates the window; without it WM_PAINT would come back without
            // end.
            HDC dc = BeginPaint(window, &paint);
            if (dc) {
                gauge->Paint(dc);
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            // Here the caller supplies the device context in wParam, so BeginPaint has no place.
            gauge->Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        default:
            return DefSubclassProc(window, message, wParam, lParam);
    }
}

}  // namespace

GaugeBar::GaugeBar(HWND bar) : bar_(bar) {
    SetWindowSubclass(bar_, GaugeProc, kGaugeSubclass, reinterpret_cast<DWORD_PTR>(this));
    SetPropW(bar_, kGaugeProperty, this);
    // With this range the gauge's fill serves as the bar's position unscaled.
    SendMessageW(bar_, PBM_SETRANGE32, 0, kGaugeRange);
    HWND parent = GetParent(bar_);
    name_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                            parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (name_) {
        // The label goes directly before the bar in the children's order; with nothing ahead of
        // the bar, it goes to the top.
        HWND before = GetWindow(bar_, GW_HWNDPREV);
        SetWindowPos(name_, before ? before : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

GaugeBar::~GaugeBar() {
    RemoveWindowSubclass(bar_, GaugeProc, kGaugeSubclass);
    RemovePropW(bar_, kGaugeProperty);
    if (name_) {
        DestroyWindow(name_);
    }
}

const GaugeBar* GaugeBar::Of(HWND bar) {
    return bar ? static_cast<const GaugeBar*>(GetPropW(bar, kGaugeProperty)) : nullptr;
}

void GaugeBar::Show(const GaugeControl& gauge) {
    labels_ = gauge.Labels();
    fill_ = gauge.Fill();
    warning_ = gauge.Warning();
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(fill_), 0);
    // The bar's own state too, for whoever asks the control rather than looks at it.
    SendMessageW(bar_, PBM_SETSTATE, warning_ ? PBST_ERROR : PBST_NORMAL, 0);
    SendMessageW(bar_, PBM_SETBARCOLOR, 0,
                 static_cast<LPARAM>(warning_ ? kGaugeWarningFill : CLR_DEFAULT));
    const std::wstring text = WideFromUtf8(gauge.Text());
    SetWindowTextW(bar_, text.c_str());
    if (name_) {
        SetWindowTextW(name_, text.c_str());
    }
    // No erase is needed, as Paint fills the whole client area.
    InvalidateRect(bar_, nullptr, FALSE);
}

// Widths are measured with whatever font `dc` has selected, so callers select the parent's font
// first.
std::wstring GaugeBar::LabelFor(HDC dc, int room) const {
    return WideFromUtf8(LabelThatFits(labels_, room, [dc](std::string_view label) {
        const std::wstring wide = WideFromUtf8(std::string(label));
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx);
    }));
}

std::wstring GaugeBar::ShownLabel() const {
    RECT client{};
    GetClientRect(bar_, &client);
    HDC dc = GetDC(bar_);
    if (!dc) {
        return {};
    }
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(bar_), WM_GETFONT, 0, 0)));
    // The same room Paint has: one pixel of frame and the padding at either end, so a 200-pixel
    // bar leaves 194.
    std::wstring label = LabelFor(dc, client.right - 2 - 2 * kLabelPadding);
    SelectObject(dc, old);
    ReleaseDC(bar_, dc);
    return label;
}

void GaugeBar::Paint(HDC dc) const {
    RECT client{};
    GetClientRect(bar_, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    // Drawn off screen and put up at once: the bar changes as games are added.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    FillRect(memory, &client, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(memory, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    const RECT inside{1, 1, client.right - 1, client.bottom - 1};
    // Multiplying first keeps the fraction: half the range over 198 inner pixels gives 99, where
    // dividing first would give 0.
    const int filled = (inside.right - inside.left) * fill_ / kGaugeRange;
    const RECT bar{inside.left, inside.top, inside.left + filled, inside.bottom};
    HBRUSH warningBrush = warning_ ? CreateSolidBrush(kGaugeWarningFill) : nullptr;
    FillRect(memory, &bar, warning_ ? warningBrush : GetSysColorBrush(COLOR_HIGHLIGHT));
    // This brush was created here; the system colour brushes are shared and must not be deleted.
    if (warningBrush) {
        DeleteObject(warningBrush);
    }
    HGDIOBJ oldFont = SelectObject(
        memory, reinterpret_cast<HFONT>(SendMessageW(GetParent(bar_), WM_GETFONT, 0, 0)));
    std::wstring label = LabelFor(memory, inside.right - inside.left - 2 * kLabelPadding);
    if (!label.empty()) {
        SetBkMode(memory, TRANSPARENT);
        // Light on the bar, dark beside it, each clipped to its part: the label reads
        // wherever the bar's end cuts through it.
        const RECT rest{bar.right, inside.top, inside.right, inside.bottom};
        const COLORREF onBar = warning_ ? kOnWarning : GetSysColor(COLOR_HIGHLIGHTTEXT);
        for (const auto& [part, colour] :
             {std::pair{bar, onBar}, std::pair{rest, GetSysColor(COLOR_WINDOWTEXT)}}) {
            // An empty bar has no filled part and a full one has no rest.
            if (part.right <= part.left) {
                continue;
            }
            // The saved state undoes the clip; otherwise the second part would be clipped to its
            // overlap with the first, which is nothing.
            const int saved = SaveDC(memory);
            IntersectClipRect(memory, part.left, part.top, part.right, part.bottom);
            SetTextColor(memory, colour);
            // Both passes centre the label in the whole client area, so the two halves of a cut
            // letter meet.
            RECT place = client;
            DrawTextW(memory, label.data(), static_cast<int>(label.size()), &place,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            RestoreDC(memory, saved);
        }
    }
    SelectObject(memory, oldFont);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    // A bitmap can't be deleted while it is selected into a device context.
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

}  // namespace vantrel
