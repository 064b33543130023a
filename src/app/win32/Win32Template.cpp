#include <windows.h>

#include <commctrl.h>

#include "app/win32/Win32Template.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

// The ID of a control that no code looks up.
constexpr std::uint16_t kNoId = 0xFFFF;

void PutWord(std::vector<std::uint16_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint16_t>(value));
}

void PutDword(std::vector<std::uint16_t>& out, std::uint32_t value) {
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

void PutString(std::vector<std::uint16_t>& out, const std::wstring& text) {
    for (const wchar_t c : text) {
        PutWord(out, static_cast<std::uint16_t>(c));
    }
    PutWord(out, 0);
}

void AlignToDword(std::vector<std::uint16_t>& out) {
    if (out.size() % 2 != 0) {
        PutWord(out, 0);
    }
}

// "MS Sans Serif" is a bitmap font with Western letters only, which no other font can
// stand in for, so file names in other scripts would show as boxes. "MS Shell Dlg" is
// the system's name for its TrueType twin (Microsoft Sans Serif, same metrics), which
// borrows missing letters from the system's other fonts.
std::wstring NativeFontName(const std::string& name) {
    return name == "MS Sans Serif" ? std::wstring(L"MS Shell Dlg") : WideFromUtf8(name);
}

}  // namespace

Win32ControlStyle ControlStyleOf(const ControlTemplate& control) {
    const auto has = [&](std::uint32_t style) { return (control.style & style) != 0; };
    std::uint32_t style = WS_CHILD | WS_VISIBLE;
    std::uint32_t exStyle = 0;
    const wchar_t* className = WC_BUTTONW;
    switch (control.kind) {
        case ControlKind::kListBox:
            className = WC_LISTBOXW;
            style |= has(kStyleNotify) ? LBS_NOTIFY : 0;
            style |= has(kStyleNoIntegralHeight) ? LBS_NOINTEGRALHEIGHT : 0;
            style |= has(kStyleVScroll) ? WS_VSCROLL : 0;
            exStyle |= has(kStyleAcceptFiles) ? WS_EX_ACCEPTFILES : 0;
            break;
        case ControlKind::kPushButton:
            style |= BS_PUSHBUTTON | BS_NOTIFY;
            style |= has(kStyleIcon) ? BS_ICON : 0;
            style |= has(kStyleTopLeft) ? BS_TOP | BS_LEFT : 0;
            break;
        case ControlKind::kCheckBox:
            style |= BS_CHECKBOX | BS_NOTIFY;
            break;
        case ControlKind::kRadioButton:
            style |= BS_RADIOBUTTON | BS_NOTIFY;
            break;
        case ControlKind::kEdit:
            className = WC_EDITW;
            style |= has(kStyleAutoHScroll) ? ES_AUTOHSCROLL : 0;
            style |= has(kStyleNumber) ? ES_NUMBER : 0;
            break;
        case ControlKind::kStatic:
            className = WC_STATICW;
            // SS_NOTIFY: the mouse reaches the static, so its tooltip can show.
            style |= (has(kStyleRight) ? SS_RIGHT : SS_LEFT) | SS_NOPREFIX | SS_NOTIFY;
            break;
        case ControlKind::kGroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlKind::kUpDown:
            className = UPDOWN_CLASSW;
            style |= has(kStyleArrowKeys) ? UDS_ARROWKEYS : 0;
            break;
        case ControlKind::kPicture:
            className = WC_STATICW;
            // The host makes the bitmap the control's size, so nothing stretches it.
            style |= SS_BITMAP | SS_REALSIZECONTROL;
            style |= has(kStyleNotify) ? SS_NOTIFY : 0;
            break;
        case ControlKind::kGauge:
            // Painted by the host; the class gives it its role and value.
            className = PROGRESS_CLASSW;
            style |= PBS_SMOOTH;
            break;
    }
    // A picture draws its outline round the picture itself.
    style |= has(kStyleBorder) && control.kind != ControlKind::kPicture ? WS_BORDER : 0;
    style |= has(kStyleDisabled) ? WS_DISABLED : 0;
    style |= control.groupStart ? WS_GROUP : 0;
    style |= control.tabStop ? WS_TABSTOP : 0;
    return {className, style, exStyle};
}

std::vector<std::uint16_t> BuildWin32Template(const DialogTemplate& tmpl) {
    std::vector<std::uint16_t> out;
    // Centred, as a dialog whose template gives no position is; shown in the task bar,
    // with a minimise button, and a frame to size it by when it grows.
    PutDword(out, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT |
                      DS_CENTER | (tmpl.sizable ? WS_THICKFRAME : 0));
    PutDword(out, WS_EX_APPWINDOW);
    PutWord(out, static_cast<std::uint32_t>(tmpl.controls.size()));
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, static_cast<std::uint32_t>(tmpl.width));
    PutWord(out, static_cast<std::uint32_t>(tmpl.height));
    PutWord(out, 0);  // no menu
    PutWord(out, 0);  // the dialog class
    PutString(out, WideFromUtf8(tmpl.caption));
    PutWord(out, static_cast<std::uint32_t>(tmpl.fontPointSize));
    PutString(out, NativeFontName(tmpl.fontName));

    for (const ControlTemplate& control : tmpl.controls) {
        AlignToDword(out);
        const Win32ControlStyle native = ControlStyleOf(control);
        PutDword(out, native.style);
        PutDword(out, native.exStyle);
        PutWord(out, static_cast<std::uint32_t>(control.x));
        PutWord(out, static_cast<std::uint32_t>(control.y));
        PutWord(out, static_cast<std::uint32_t>(control.width));
        PutWord(out, static_cast<std::uint32_t>(control.height));
        PutWord(out, control.id == kIdStatic ? kNoId : static_cast<std::uint32_t>(control.id));
        PutString(out, native.className);
        const bool iconOnly =
            control.kind == ControlKind::kPushButton && (control.style & kStyleIcon) != 0;
        PutString(out, iconOnly ? std::wstring() : WideFromUtf8(control.text));
        PutWord(out, 0);  // no creation data
    }
    return out;
}

}  // namespace vantrel
