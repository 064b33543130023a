#pragma once

#include <cstdint>
#include <vector>

#include "window/DialogTemplate.h"

namespace vantrel {

// The dialog's template as Windows reads it (DLGTEMPLATE with DS_SETFONT and its
// items), so the dialog manager lays out the controls in dialog units of the
// template's own font. WORDs, so the data is aligned as the API wants.
std::vector<std::uint16_t> BuildWin32Template(const DialogTemplate& tmpl);

// Window class and styles of one control; the check boxes and radio buttons are
// never automatic, so the window layer decides what a click does.
struct Win32ControlStyle {
    const wchar_t* className;
    std::uint32_t style;
    std::uint32_t exStyle;
};
Win32ControlStyle ControlStyleOf(const ControlTemplate& control);

}  // namespace vantrel
