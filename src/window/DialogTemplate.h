#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

enum class ControlKind {
    kListBox,
    kPushButton,
    kCheckBox,
    kRadioButton,
    kEdit,
    kStatic,
    kGroupBox,
    kUpDown,
    kPicture,  // shows an RGB picture the dialog sets; with kStyleNotify, clicks reach it
    kGauge,    // a bar filled as far as the dialog says, with its figure
};

// Style bits a template may give a control; the host renders them, the layer obeys
// those that change behaviour.
enum ControlStyle : std::uint32_t {
    kStyleNone = 0,
    kStyleBorder = 1u << 0,
    kStyleVScroll = 1u << 1,
    kStyleNotify = 1u << 2,  // list box: selection and double-click notices
    kStyleNoIntegralHeight = 1u << 3,
    kStyleAcceptFiles = 1u << 4,  // takes files dropped from the desktop
    kStyleIcon = 1u << 5,         // button shows an icon instead of text
    kStyleTopLeft = 1u << 6,      // button content aligned to the top left
    kStyleAuto = 1u << 7,         // check box or radio button changes itself on a click
    kStyleAutoHScroll = 1u << 8,  // edit scrolls horizontally
    kStyleNumber = 1u << 9,       // edit takes digits only
    kStyleRight = 1u << 10,       // static text right-aligned
    kStyleArrowKeys = 1u << 11,   // up-down reacts to the arrow keys
    kStyleDisabled = 1u << 12,
    kStylePathEllipsis = 1u << 13,  // static text too long for it loses its middle
};

// The edges of the client area a control keeps its distance to when the window grows.
// Anchored to both edges of a pair, it stretches with the window; to the right (or
// bottom) alone, it moves with that edge.
enum ControlAnchor : std::uint32_t {
    kAnchorLeft = 1u << 0,
    kAnchorTop = 1u << 1,
    kAnchorRight = 1u << 2,
    kAnchorBottom = 1u << 3,
    kAnchorTopLeft = kAnchorLeft | kAnchorTop,
};

// A control ID that no code looks up.
inline constexpr int kIdStatic = -1;

struct ControlTemplate {
    int id = kIdStatic;
    ControlKind kind = ControlKind::kStatic;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    std::uint32_t style = kStyleNone;
    bool groupStart = false;
    bool tabStop = false;
    std::uint32_t anchor = kAnchorTopLeft;
};

// What a screen reader calls a control whose text does not say it (icon buttons,
// lists, fields), and the tooltip it opens with; empty for none.
struct ControlName {
    int id = kIdStatic;
    std::string name;
    std::string toolTip;
};

// A dialog described as data: size in dialog units, font and controls in order.
struct DialogTemplate {
    int id = 0;
    int width = 0, height = 0;  // dialog units
    std::string fontName;
    int fontPointSize = 8;
    std::string caption;
    std::vector<ControlTemplate> controls;
    std::vector<ControlName> names;
    // The user may make the window larger than its size, never smaller.
    bool sizable = false;
};

}  // namespace vantrel
