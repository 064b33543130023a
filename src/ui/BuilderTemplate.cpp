#include "ui/BuilderTemplate.h"

#include "ui/ControlIds.h"

namespace vantrel {

DialogTemplate MakeBuilderTemplate() {
    using K = ControlKind;
    constexpr bool kGroup = true;
    constexpr bool kTab = true;
    constexpr std::uint32_t kAuto = kStyleAuto;
    // The list takes what the window grows by; the buttons below it keep to the bottom,
    // the options column to the right.
    constexpr std::uint32_t kLeftBottom = kAnchorLeft | kAnchorBottom;
    constexpr std::uint32_t kRightBottom = kAnchorRight | kAnchorBottom;
    constexpr std::uint32_t kRightTop = kAnchorRight | kAnchorTop;

    DialogTemplate dialog;
    dialog.id = kBuilderTemplateId;
    dialog.width = 320;
    dialog.height = 178;
    dialog.fontName = "MS Sans Serif";
    dialog.fontPointSize = 8;
    dialog.sizable = true;
    dialog.controls = {
        {kIdRomList, K::kListBox, "", 3, 4, 148, 124,
         kStyleNotify | kStyleVScroll | kStyleBorder | kStyleNoIntegralHeight | kStyleAcceptFiles,
         false, kTab, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom},
        {kIdAddFiles, K::kPushButton, "", 4, 135, 17, 15, kStyleIcon | kStyleTopLeft, false, kTab,
         kLeftBottom},
        {kIdRemove, K::kPushButton, "", 24, 135, 17, 15, kStyleIcon | kStyleTopLeft, false, kTab,
         kLeftBottom},
        {kIdSort, K::kPushButton, "sort", 119, 135, 20, 15, kStyleNone, false, kTab, kRightBottom},
        {kIdMove, K::kUpDown, "", 140, 134, 11, 16, kStyleArrowKeys, false, false, kRightBottom},
        {kIdRememberList, K::kCheckBox, "Remember list", 7, 159, 60, 10, kAuto, false, kTab,
         kLeftBottom},
        {kIdTogglePanel, K::kPushButton, "<< Hide", 115, 156, 34, 15, kStyleNone, false, kTab,
         kRightBottom},
        {kIdTitle, K::kEdit, "", 164, 11, 145, 12, kStyleAutoHScroll | kStyleBorder, false, kTab,
         kRightTop},
        {kIdSpeedHack, K::kCheckBox, "Use speed hack", 240, 29, 68, 10, kAuto | kStyleDisabled,
         false, kTab, kRightTop},
        {kIdPalTiming, K::kCheckBox, "Use PAL timing", 240, 41, 64, 10, kAuto, false, kTab,
         kRightTop},
        // Low in the box, so that the splash preview fits above the follow value.
        {kIdFollowSprite, K::kRadioButton, "follow sprite", 164, 100, 53, 10, kAuto, kGroup, false,
         kRightTop},
        {kIdFollowMem, K::kRadioButton, "follow mem", 164, 111, 51, 10, kAuto, false, false,
         kRightTop},
        {kIdFollowValue, K::kEdit, "", 222, 108, 28, 13, kStyleNumber | kStyleBorder, false, kTab,
         kRightTop},
        {kIdSplash, K::kCheckBox, "Splash screen", 253, 129, 61, 10, kAuto, false, kTab,
         kRightBottom},
        {kIdFileName, K::kStatic, "", 160, 154, 129, 8, kStylePathEllipsis, kGroup, false,
         kRightBottom},
        {kIdEntrySize, K::kStatic, "", 291, 155, 22, 8, kStyleRight, kGroup, false, kRightBottom},
        {kIdStatic, K::kStatic, "Total", 160, 165, 21, 8, kStyleNone, kGroup, false, kRightBottom},
        {kIdTotal, K::kStatic, "", 281, 165, 32, 8, kStyleRight, kGroup, false, kRightBottom},
        {kIdGauge, K::kGauge, "", 182, 165, 97, 8, kStyleNone, kGroup, false, kRightBottom},
        {kIdStatic, K::kGroupBox, "", 157, 1, 159, 123, kStyleNone, false, false, kRightTop},
        {kIdSms, K::kRadioButton, "SMS", 163, 29, 31, 10, kAuto, false, false, kRightTop},
        {kIdSms2, K::kRadioButton, "SMS2", 163, 40, 35, 10, kAuto, false, false, kRightTop},
        {kIdGameGear, K::kRadioButton, "GameGear", 163, 51, 50, 10, kAuto, false, false, kRightTop},
        {kIdSave, K::kPushButton, "Save ...", 47, 135, 66, 15, kStyleNone, false, kTab,
         kLeftBottom},
        {kIdBios1, K::kCheckBox, "SMS BIOS", 161, 129, 50, 10, kAuto, false, kTab, kRightBottom},
        {kIdBios2, K::kCheckBox, "GameGear BIOS", 161, 141, 69, 10, kAuto, false, kTab,
         kRightBottom},
        {kIdBiosGames, K::kCheckBox, "BIOS games", 253, 141, 55, 10, kAuto, false, kTab,
         kRightBottom},
        // In the free corner of the options column, below the timing boxes: room for the
        // half-size screen and its outline at the smallest base units a desktop's scale
        // gives (6 x 12 pixels a device-independent 96 dpi). A click, or Space and Enter
        // once Tab has reached it, shows the screen at full size.
        {kIdSplashPreview, K::kPicture, "", 228, 52, 82, 55, kStyleNotify | kStyleBorder, false,
         kTab, kRightTop},
    };
    return dialog;
}

}  // namespace vantrel
