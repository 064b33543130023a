/*
 * Numbers that tie the main dialog together: the template gives them to its controls, and the
 * names table and the dialog's code find controls by them. Each control looked up this way needs a
 * value of its own, because Dialog keeps one control per id and a later duplicate replaces the
 * earlier one in lookups.
 */
#pragma once

namespace vantrel {

inline constexpr int kBuilderTemplateId = 102;

// Controls of the main dialog.
inline constexpr int kIdRomList = 1000;
inline constexpr int kIdAddFiles = 1002;
inline constexpr int kIdRemove = 1026;
inline constexpr int kIdSort = 1040;
inline constexpr int kIdMove = 1047;
inline constexpr int kIdRememberList = 1039;
inline constexpr int kIdTogglePanel = 1043;
inline constexpr int kIdTitle = 1023;
inline constexpr int kIdSpeedHack = 1007;
inline constexpr int kIdPalTiming = 1009;
inline constexpr int kIdFollowSprite = 1016;
inline constexpr int kIdFollowMem = 1017;
inline constexpr int kIdFollowValue = 1013;
inline constexpr int kIdSplash = 1031;
inline constexpr int kIdFileName = 1029;
inline constexpr int kIdEntrySize = 1035;
inline constexpr int kIdTotal = 1036;
inline constexpr int kIdSms = 1050;
inline constexpr int kIdSms2 = 1051;
inline constexpr int kIdGameGear = 1052;
inline constexpr int kIdSave = 1020;
inline constexpr int kIdBios1 = 1008;
inline constexpr int kIdBios2 = 1055;
inline constexpr int kIdBiosGames = 1056;
inline constexpr int kIdSplashPreview = 1060;

}  // namespace vantrel
