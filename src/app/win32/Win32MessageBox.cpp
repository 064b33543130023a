/*
 * Builds a dialog template with the buttons a request asks for, runs it modally and returns the ID
 * of the answer. RunLaidOutMessageBox gives the controls placeholder sizes and hands BoxProc a
 * pointer to a Box on its own stack. On WM_INITDIALOG, LayOut measures the text and places
 * everything in pixels before the window shows. Clicks, Escape and the close box arrive as
 * WM_COMMAND and end the dialog. The template's buttons, ButtonsOf and DefaultAnswer must agree on
 * the IDs for each kind of question.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/win32/Win32MessageBox.h"
#include "app/win32/Win32Template.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

constexpr int kTextId = 100;
// A push button of a message box, in dialog units of its template's font.
constexpr int kButtonWidthUnits = 50;
constexpr int kButtonHeightUnits = 14;
// The template's font, which the buttons are measured in.
constexpr char kBoxFont[] = "MS Sans Serif";
constexpr int kBoxFontPoints = 8;
// The button row's height, in lines of the message font, for the room a box leaves.
constexpr int kButtonLines = 2;
// The system's own pictures for errors and warnings (IDI_HAND, IDI_EXCLAMATION).
constexpr int kErrorIcon = 32513;
constexpr int kWarningIcon = 32515;

struct Box {
    const MessageBoxRequest* request;
    // Owned by RunLaidOutMessageBox, which deletes it once the dialog has closed. Null when the
    // system's font could not be had.
    HFONT font = nullptr;
    HICON icon = nullptr;
    // In client pixels, set by LayOut for WM_PAINT; empty when there is no icon.
    RECT iconPlace{};
};

HFONT CreateMessageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return nullptr;
    }
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// Icons loaded with a null module are shared by the system and must not be destroyed, so nothing
// frees them. Null for kNone makes the box leave no room, draw nothing and stay silent.
HICON SystemIcon(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::kError:
            return LoadIconW(nullptr, MAKEINTRESOURCEW(kErrorIcon));
        case MessageBoxIcon::kWarning:
            return LoadIconW(nullptr, MAKEINTRESOURCEW(kWarningIcon));
        case MessageBoxIcon::kNone:
            break;
    }
    return nullptr;
}

// Without DT_WORDBREAK only the text's own line breaks start a new line, so the width is that of
// the longest one. DT_NOPREFIX counts an ampersand as a letter, just as the static with
// SS_NOPREFIX draws it.
SIZE TextSize(HWND window, HFONT font, const std::wstring& text, int* lineHeight) {
    HDC dc = GetDC(window);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT rect{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_LEFT);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    *lineHeight = metrics.tmHeight;
    // Put back before the release: a font still selected into a device context cannot be deleted
    // later.
    if (old) {
        SelectObject(dc, old);
    }
    ReleaseDC(window, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The buttons in their order on the box; for the split question "Split" stands on IDNO and
// "No" on IDCANCEL, so that closing the box answers "No".
std::vector<int> ButtonsOf(MessageBoxButtons buttons) {
    // LayOut takes both the number and the order of the buttons from here, and looks each ID up
    // with GetDlgItem, so the template must hold a control for each.
    switch (buttons) {
        case MessageBoxButtons::kYesNo:
            return {IDYES, IDNO};
        case MessageBoxButtons::kYesSplitNo:
            return {IDYES, IDNO, IDCANCEL};
        default:
            return {IDOK};
    }
}

// What the default button, Escape and the close box answer.
int DefaultAnswer(MessageBoxButtons buttons) {
    // Must name a button that is on the box, since LayOut gives it the focus.
    switch (buttons) {
        case MessageBoxButtons::kYesNo:
            return IDNO;
        case MessageBoxButtons::kYesSplitNo:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

// Spaces everything by the message font's line height, which serves as the margin. With a line of
// 16 and two buttons of 75, the row is 2 * (75 + 16) - 16 = 166, so the client area is at least
// 166 + 32 = 198 wide, however short the text.
void LayOut(HWND window, Box& box) {
    const std::vector<int> buttons = ButtonsOf(box.request->buttons);
    HWND text = GetDlgItem(window, kTextId);
    const std::wstring shown = WideFromUtf8(box.request->text);
    SetWindowTextW(text, shown.c_str());
    int line = 16;
    const SIZE size = TextSize(window, box.font, shown, &line);
    // The buttons take the message font too, but the dialog keeps the template's, so MapDialogRect
    // below still converts by that one.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
    }
    // A horizontal unit is a quarter of the font's average width and a vertical one an eighth of
    // its height: with a font of 6 by 13, 50 by 14 units become 75 by 23 pixels.
    RECT button{0, 0, kButtonWidthUnits, kButtonHeightUnits};
    MapDialogRect(window, &button);
    const int margin = line;
    const int iconSize = box.icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int textLeft = margin + (box.icon ? iconSize + margin : 0);
    const int content = std::max<int>(iconSize, size.cy);
    const int row = static_cast<int>(buttons.size()) * (button.right + margin) - margin;
    const int width = std::max<int>(textLeft + size.cx + margin, row + 2 * margin);
    const int height = margin + content + margin + button.bottom + margin;
    box.iconPlace = RECT{margin, margin, margin + iconSize, margin + iconSize};
    MoveWindow(text, textLeft, margin, size.cx, size.cy, FALSE);
    // The row ends one margin from the right edge. In a client width of 300 with the sizes above,
    // the buttons start at 118 and 209, and the last ends at 284.
    int left = width - margin - row;
    for (const int id : buttons) {
        MoveWindow(GetDlgItem(window, id), left, margin + content + margin, button.right,
                   button.bottom, FALSE);
        left += button.right + margin;
    }
    // The whole window, frame and caption included, centred on the owner's work area.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(GetWindow(window, GW_OWNER), MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
    const RECT& work = monitor.rcWork;
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    // A box larger than the work area would get a negative offset; the maximum keeps its top left
    // corner, and so its caption, on the screen.
    const int x = std::max<int>(work.left, work.left + (work.right - work.left - outerWidth) / 2);
    const int y = std::max<int>(work.top, work.top + (work.bottom - work.top - outerHeight) / 2);
    SetWindowPos(window, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The template makes plain push buttons only, so the default needs both messages: one tells
    // the dialog which ID Enter presses, the other draws the button as the default.
    const int first = DefaultAnswer(box.request->buttons);
    SendMessageW(window, DM_SETDEFID, static_cast<WPARAM>(first), 0);
    SendMessageW(GetDlgItem(window, first), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(GetDlgItem(window, first));
}

INT_PTR CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that come before WM_INITDIALOG, such as WM_SETFONT, hence the checks
    // below.
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            LayOut(window, *reinterpret_cast<Box*>(lParam));
            return FALSE;  // the focus is set
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            // Zero sizes without DI_DEFAULTSIZE draw the icon at its own size.
            if (box && box->icon) {
                DrawIconEx(dc, box->iconPlace.left, box->iconPlace.top, box->icon, 0, 0, 0, nullptr,
                           DI_NORMAL);
            }
            EndPaint(window, &paint);
            return TRUE;
        }
        case WM_COMMAND: {
            // The buttons also tell when they take the focus.
            if (HIWORD(wParam) != BN_CLICKED) {
                return FALSE;
            }
            const int id = LOWORD(wParam);
            // IDCANCEL is a real button only on the split question, where it is returned as it is.
            // Elsewhere it comes from Escape or the close box and turns into the default answer:
            // IDNO for Yes/No, IDOK for a single button.
            const bool split = box && box->request->buttons == MessageBoxButtons::kYesSplitNo;
            if (id == IDOK || id == IDYES || id == IDNO || (id == IDCANCEL && split)) {
                EndDialog(window, id);
            } else if (id == IDCANCEL && box) {
                EndDialog(window, DefaultAnswer(box->request->buttons));
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

// Adds up the same margins as LayOut: left and right of the text, one more beside an icon, and
// three in height. With a line of 16 and no icon that is 32 across and 48 + 32 = 80 down, plus the
// frame.
MessageBoxChrome LaidOutMessageBoxChrome(int lineHeight, bool icon) {
    const int margin = lineHeight;
    const int frameWidth = 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
    const int frameHeight = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    const int iconSize = icon ? GetSystemMetrics(SM_CXICON) + margin : 0;
    return MessageBoxChrome{frameWidth + 2 * margin + iconSize,
                            frameHeight + 3 * margin + kButtonLines * lineHeight};
}

int RunLaidOutMessageBox(HWND owner, const MessageBoxRequest& request) {
    DialogTemplate tmpl;
    tmpl.caption = request.caption;
    tmpl.fontName = kBoxFont;
    tmpl.fontPointSize = kBoxFontPoints;
    // Placed once the text is measured.
    tmpl.controls.push_back(
        {kTextId, ControlKind::kStatic, "", 0, 0, 1, 1, kStyleNone, false, false});
    if (request.buttons == MessageBoxButtons::kYesNo) {
        tmpl.controls.push_back(
            {IDYES, ControlKind::kPushButton, "&Yes", 0, 0, 1, 1, kStyleNone, true, true});
        tmpl.controls.push_back(
            {IDNO, ControlKind::kPushButton, "&No", 0, 0, 1, 1, kStyleNone, false, true});
    } else if (request.buttons == MessageBoxButtons::kYesSplitNo) {
        tmpl.controls.push_back(
            {IDYES, ControlKind::kPushButton, "&Yes", 0, 0, 1, 1, kStyleNone, true, true});
        tmpl.controls.push_back({IDNO, ControlKind::kPushButton, kSplitAnswerLabel, 0, 0, 1, 1,
                                 kStyleNone, false, true});
        tmpl.controls.push_back(
            {IDCANCEL, ControlKind::kPushButton, "&No", 0, 0, 1, 1, kStyleNone, false, true});
    } else {
        tmpl.controls.push_back(
            {IDOK, ControlKind::kPushButton, "OK", 0, 0, 1, 1, kStyleNone, true, true});
    }
    std::vector<std::uint16_t> data = BuildWin32Template(tmpl);
    // A box is no window of its own: no minimise button, no place in the task bar. The
    // template starts with its style and extended style.
    const auto dword = [&data](std::size_t at) {
        // The template is a row of 16-bit words with the low half of a DWORD first: 0x00020000 is
        // stored as 0x0000, then 0x0002. Words 0 and 1 hold the style, 2 and 3 the extended style.
        return static_cast<DWORD>(data[at]) | (static_cast<DWORD>(data[at + 1]) << 16);
    };
    const auto put = [&data](std::size_t at, DWORD value) {
        data[at] = static_cast<std::uint16_t>(value & 0xFFFF);
        data[at + 1] = static_cast<std::uint16_t>(value >> 16);
    };
    put(0, dword(0) & ~static_cast<DWORD>(WS_MINIMIZEBOX));
    put(2, dword(2) & ~static_cast<DWORD>(WS_EX_APPWINDOW));
    Box box{&request, CreateMessageFont(), SystemIcon(request.icon), {}};
    if (box.icon) {
        MessageBeep(request.icon == MessageBoxIcon::kError ? MB_ICONERROR : MB_ICONWARNING);
    }
    const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                                   reinterpret_cast<LPCDLGTEMPLATEW>(data.data()),
                                                   owner, BoxProc, reinterpret_cast<LPARAM>(&box));
    // Only now are the controls that drew with the font gone.
    if (box.font) {
        DeleteObject(box.font);
    }

    // Button IDs start at 1; zero or less means that the dialog could not be run, which counts as
    // closing it.
    if (answer <= 0) {
        return DefaultAnswer(request.buttons);
    }
    return static_cast<int>(answer);
}

}  // namespace vantrel
