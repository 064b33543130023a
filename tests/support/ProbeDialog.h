/*
 * Builds a dialog from a fixed template and gives it handlers that append to public vectors and
 * counters, so a test can act on a host and then read what arrived, in order. The constructor sets
 * up the template and the routes, OnInitDialog fills in what needs the controls, and OnCommand and
 * OnClose log commands and close requests before deciding on them. The public flags and `tell`
 * steer the answers and are read at the moment of each event, so a test may change them while the
 * dialog is open.
 */
#pragma once

// A small dialog with one control of every kind, for trying a host: it records what
// reaches it and decides nothing a host could decide for it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/Dialog.h"
#include "window/PictureControl.h"

namespace vantrel::test {

// Unscoped, so that the values pass as the plain int IDs that OnCommand and Focus take. The group
// box has no entry here, since the template gives it kIdStatic.
enum ProbeId {
    kProbeList = 1000,
    kProbePress = 1001,
    kProbeAutoBox = 1002,
    kProbeManualBox = 1003,
    kProbeRadioOne = 1004,
    kProbeRadioTwo = 1005,
    kProbeRadioHeld = 1006,
    kProbeName = 1007,
    kProbeNumber = 1008,
    kProbeLabel = 1009,
    kProbeArrows = 1010,
    kProbeOff = 1011,
    kProbePost = 1012,
    kProbeChoose = 1013,
    kProbeAsk = 1014,
    kProbeTell = 1015,
    kProbePath = 1016,
    kProbeSize = 1017,
    kProbePicture = 1018,
    kProbeGauge = 1019,
    kProbeFigure = 1020,
};

// Narrowed at start-up, as the builder hides its right column.
inline constexpr int kProbeNarrowBy = 60;
inline constexpr std::size_t kProbeNameLimit = 5;
// The probe's picture, and the larger one it shows while the pointer rests on it, each
// of one colour.
inline constexpr WindowSize kProbePictureSize{8, 6};
inline constexpr WindowSize kProbeHoverSize{24, 16};
inline constexpr std::array<std::uint8_t, 3> kProbePictureColour{200, 40, 40};
// The first and third channels trade places with kProbePictureColour, so one pixel from the middle
// tells which of the two pictures is on show.
inline constexpr std::array<std::uint8_t, 3> kProbeHoverColour{40, 40, 200};

// Lays the colour down pixel by pixel, three bytes each with no padding between rows: 8 by 6 gives
// 48 pixels and 144 bytes.
inline RgbPicture ProbePicture(WindowSize size, std::array<std::uint8_t, 3> colour) {
    RgbPicture picture{size.width, size.height, {}};
    for (int i = 0; i < size.width * size.height; ++i) {
        picture.rgb.insert(picture.rgb.end(), colour.begin(), colour.end());
    }
    return picture;
}

inline DialogTemplate ProbeTemplate() {
    using K = ControlKind;
    DialogTemplate t;
    t.id = 900;
    t.width = 200;
    t.height = 144;
    // A name that no real font should carry, so the host has to cope with a family it cannot find.
    t.fontName = "No Such Font Family";
    t.caption = "Probe";
    t.sizable = true;
    // The path and the gauge both end at 4 + 74 = 78 and the texts beside them begin at 80, which
    // leaves a gap of 2; widening either one uses it up. Entries that stop before the anchors keep
    // the default ones.
    t.controls = {
        {kProbeList, K::kListBox, "", 4, 4, 100, 60,
         kStyleNotify | kStyleVScroll | kStyleBorder | kStyleNoIntegralHeight | kStyleAcceptFiles,
         false, true, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom},
        {kProbePress, K::kPushButton, "Press", 110, 4, 50, 14, kStyleNone, false, true,
         kAnchorRight | kAnchorTop},
        {kProbeAutoBox, K::kCheckBox, "Auto", 110, 22, 60, 10, kStyleAuto, false, true},
        {kProbeManualBox, K::kCheckBox, "Manual", 110, 34, 60, 10, kStyleNone, false, true},
        {kProbeRadioOne, K::kRadioButton, "One", 110, 46, 40, 10, kStyleAuto, true, false},
        {kProbeRadioTwo, K::kRadioButton, "Two", 110, 58, 40, 10, kStyleAuto, false, false},
        {kProbeRadioHeld, K::kRadioButton, "Held", 110, 70, 40, 10, kStyleNone, true, false},
        {kProbeName, K::kEdit, "", 4, 70, 60, 12, kStyleBorder | kStyleAutoHScroll, true, true},
        {kProbeNumber, K::kEdit, "", 4, 86, 30, 12, kStyleBorder | kStyleNumber, false, true},
        {kProbeLabel, K::kStatic, "Right", 40, 88, 30, 8, kStyleRight, false, false},
        {kIdStatic, K::kGroupBox, "Options", 106, 0, 70, 84, kStyleNone, false, false},
        {kProbeArrows, K::kUpDown, "", 66, 70, 10, 16, kStyleArrowKeys, false, false},
        {kProbeOff, K::kPushButton, "Off", 110, 86, 40, 14, kStyleDisabled, false, true},
        {kProbePost, K::kPushButton, "Post", 110, 102, 40, 14, kStyleNone, false, true},
        {kProbeChoose, K::kPushButton, "Open", 4, 102, 30, 14, kStyleNone, false, true},
        {kProbeAsk, K::kPushButton, "Ask", 36, 102, 30, 14, kStyleNone, false, true},
        {kProbeTell, K::kPushButton, "Tell", 68, 102, 30, 14, kStyleNone, false, true,
         kAnchorLeft | kAnchorBottom},
        // A size beside a path, as in the builder: the size must show whole.
        {kProbePath, K::kStatic, "", 4, 120, 74, 8, kStylePathEllipsis, true, false},
        {kProbeSize, K::kStatic, "", 80, 121, 14, 8, kStyleRight, true, false,
         kAnchorRight | kAnchorBottom},
        {kProbePicture, K::kPicture, "", 104, 118, 40, 13, kStyleNotify | kStyleBorder, true, true},
        // A gauge beside a figure, as in the builder: the figure must show whole.
        {kProbeGauge, K::kGauge, "", 4, 132, 74, 8, kStyleNone, true, false,
         kAnchorLeft | kAnchorBottom},
        {kProbeFigure, K::kStatic, "", 80, 132, 14, 8, kStyleRight, true, false,
         kAnchorLeft | kAnchorBottom},
    };
    return t;
}

// Records what reaches it; Enter and Close stay open unless told otherwise.
class ProbeDialog : public Dialog {
  public:
    // The handlers capture `this`, so the dialog has to stay at one address for as long as its
    // routes may run.
    ProbeDialog() : Dialog(ProbeTemplate(), "probe") {
        SetRoutes({
            Route::OnDrop(kDialogItself,
                          [this](const DroppedFiles& files) {
                              // Paths are appended, so two drops in a row leave one joined list.
                              for (std::size_t i = 0; i < files.Count(); ++i) {
                                  dropped.push_back(files.Path(i));
                              }
                          }),
            Route::OnDelta(kProbeArrows,
                           [this](int step) {
                               steps.push_back(step);
                               return true;
                           }),
            Route::On(Notice::kClicked, kProbePress, [this] { ++presses; }),
            Route::On(Notice::kClicked, kProbePost, [this] { PostClose(); }),
            Route::On(Notice::kClicked, kProbeChoose,
                      [this] {
                          ChooserRecord record;
                          record.filters = {{"*.NGP", "*.NGP"}, {"*.*", "*.*"}};
                          record.options = kChooserFileMustExist | kChooserNoChangeDir;
                          record.maxFile = 1024;
                          // One entry goes in per click, cancelled or not, so the length of
                          // `chosen` counts the choosers answered. Going through c_str() cuts the
                          // name at its first NUL.
                          chosen.push_back(
                              ChooseFileToOpen(record) ? std::string(record.file.c_str()) : "");
                      }),
            Route::On(Notice::kClicked, kProbePicture,
                      [this] {
                          // The box gets the 24 by 16 hover picture, not the 8 by 6 one the
                          // control itself shows.
                          ShowPicture(Item<PictureControl>(kProbePicture).GetHoverPicture(),
                                      "Probe");
                      }),
            Route::On(Notice::kClicked, kProbeAsk,
                      [this] { answers.push_back(AskYesNo("Go on?")); }),
            Route::On(Notice::kClicked, kProbeTell,
                      [this] {
                          if (tell) {
                              ShowMessage(*tell);
                          } else {
                              ShowMessage("Done!", "Probe", MessageBoxIcon::kError);
                          }
                      }),
        });
        // The arrows and Press serve twice: their routes above record what happened, and here they
        // are tied to the list's rows.
        SetRowMover(kProbeList, kProbeArrows);
        SetRowRemover(kProbeList, kProbePress);
    }

    // These three forward to the base class, so that a test can do from outside what a dialog's
    // own code does.
    void Focus(int id) { SetFocus(id); }
    void Move(const WindowRect& rect) { MoveWindow(rect); }
    int Scale(int pixels) const { return ScaleReferencePixels(pixels); }

    // Holds each command in order of arrival, those that OnCommand then swallows included.
    std::vector<std::pair<int, Notice>> notices;
    std::vector<std::string> dropped;
    std::vector<int> steps;
    std::vector<std::string> chosen;  // empty for a cancelled chooser
    std::vector<bool> answers;
    int presses = 0;
    // Counts the refused requests too, since OnClose adds to it before it decides.
    int closeRequests = 0;
    int enters = 0;
    // Wins over askOnClose in OnClose: with both set, the dialog ends there without a question.
    bool endOnClose = false;
    // Escape and a close request ask first, and end only on "Yes".
    bool askOnClose = false;
    // What "Tell" shows instead of its "Done!".
    std::optional<MessageBoxRequest> tell;

  protected:
    bool OnInitDialog() override {
        Item<Edit>(kProbeName).LimitText(kProbeNameLimit);
        auto& picture = Item<PictureControl>(kProbePicture);
        picture.SetPicture(ProbePicture(kProbePictureSize, kProbePictureColour));
        picture.SetHoverPicture(ProbePicture(kProbeHoverSize, kProbeHoverColour));
        WindowRect rect = GetWindowRect();
        // The constant is in reference pixels, so it is scaled before it comes off the window's
        // width; the position and the height stay as they were.
        rect.width -= ScaleReferencePixels(kProbeNarrowBy);
        MoveWindow(rect);
        return true;
    }
    // Logs first, then decides. kIdOk is counted and goes no further, which is what keeps the
    // dialog open on Enter; other commands reach the base class, unless a kIdCancel is answered
    // "No".
    bool OnCommand(int id, Notice notice) override {
        notices.emplace_back(id, notice);
        if (id == kIdOk) {
            ++enters;
            return true;
        }
        // The flag is tested before the question, so without askOnClose no box appears and
        // kIdCancel goes straight to the base class.
        if (id == kIdCancel && askOnClose && !AskYesNo("Close?")) {
            return true;
        }
        return Dialog::OnCommand(id, notice);
    }
    // Does not call the base class, so with both flags off the request is only counted. Ending
    // here directly, instead of passing kIdCancel to OnCommand, keeps "Close?" from being asked
    // twice.
    void OnClose() override {
        ++closeRequests;
        if (endOnClose || (askOnClose && AskYesNo("Close?"))) {
            EndDialog(kIdCancel);
        }
    }
};

}  // namespace vantrel::test
