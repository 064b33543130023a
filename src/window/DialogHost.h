#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/Controls.h"
#include "window/DialogUnits.h"
#include "window/PictureControl.h"

namespace vantrel {

class Dialog;

enum class MessageBoxIcon {
    kNone = 0,
    kError = 0x10,
    kWarning = 0x30,
};

enum class MessageBoxButtons {
    kOk,
    kYesNo,       // "No" is the default button
    kYesSplitNo,  // "Yes", "Split" and "No"; "No" is the default button
};

// The answer to a question of MessageBoxButtons::kYesSplitNo.
enum class SplitAnswer { kYes, kSplit, kNo };
// The label of the middle answer.
inline constexpr char kSplitAnswerLabel[] = "Split";

struct MessageBoxRequest {
    MessageBoxRequest() = default;
    MessageBoxRequest(std::string shown, std::string title,
                      MessageBoxIcon picture = MessageBoxIcon::kNone,
                      MessageBoxButtons answers = MessageBoxButtons::kOk)
        : text(std::move(shown)), caption(std::move(title)), icon(picture), buttons(answers) {}

    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::kNone;
    MessageBoxButtons buttons = MessageBoxButtons::kOk;
    // Lines below the text, one item each (files, mostly): as many as fit the screen,
    // and `listMost` at most, then how many more there are.
    std::vector<std::string> list;
    std::size_t listMost = std::numeric_limits<std::size_t>::max();
};

// A picture shown at its own size, scaled as the desktop scales, with one OK button.
struct PictureBoxRequest {
    RgbPicture picture;
    std::string caption;
};

struct ChooserFilter {
    std::string description;
    std::string pattern;  // "*.NGP;*.WS"
};

// What a chooser shows; built by the layer from the shared chooser record.
struct ChooserRequest {
    bool save = false;
    std::string title;  // empty: the platform's default
    std::vector<ChooserFilter> filters;
    int filterIndex = 1;        // 1-based position to open on
    std::string initialFolder;  // empty: the platform's default
    std::string fileName;       // proposed name
    std::string defaultExtension;
    bool multiSelect = false;
    bool fileMustExist = false;
    bool overwritePrompt = false;
};

// A confirmed choice: full paths of the chosen files, all in one folder.
struct ChooserAnswer {
    std::vector<std::string> paths;
    int filterIndex = 1;
};

// What draws the dialog and brings the user's input to it. The behaviour of the
// controls lives in the layer; a host renders state and forwards events.
class DialogHost : public ControlObserver {
  public:
    virtual ~DialogHost() = default;

    // Called when the dialog attaches: the rectangle the window opens with.
    virtual WindowRect OpenWindow(Dialog& dialog) = 0;
    // Caption, icon or rectangle changed.
    virtual void WindowChanged(const Dialog& dialog) = 0;
    virtual void FocusChanged(int id) = 0;
    virtual void ShowMessageBox(const MessageBoxRequest& request) = 0;
    // A message with "Yes" and "No"; true for "Yes". Closing the box answers "No".
    virtual bool AskYesNo(const MessageBoxRequest& request) = 0;
    // A message with "Yes", "Split" and "No". Closing the box answers "No".
    virtual SplitAnswer AskYesSplitNo(const MessageBoxRequest& request) = 0;
    // Returns once the user has closed the box.
    virtual void ShowPictureBox(const PictureBoxRequest& request) = 0;
    virtual std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request) = 0;
    // Work was posted; the host calls Dialog::RunPosted once the current event is done.
    virtual void PostedWork() = 0;
    virtual void DialogEnded(int result) = 0;
    // Runs until the dialog ends.
    virtual void RunModal(Dialog& dialog) = 0;
    // Pixels on screen for a distance given in pixels at the template's reference font.
    virtual int ScaleReferencePixels(int pixels) const { return pixels; }
    // The base units the controls are placed with (DialogUnits.h).
    virtual BaseUnits baseUnits() const { return kReferenceBaseUnits; }
    // The part of the client area the user can see, in the pixels controls are
    // placed in. By default the size of the dialog's window rectangle, for hosts
    // whose rectangle is the client area; a host with a frame in its rectangle
    // gives its client rectangle. Controls outside it take no focus and no keys.
    virtual WindowRect VisibleClientArea(const Dialog& dialog) const;
    // Where on screen the window may stand, in the coordinates of its rectangle:
    // the work area of its screen, less any frame the rectangle leaves out.
    // Nothing when unknown.
    virtual std::optional<WindowRect> AvailableArea() const { return std::nullopt; }
};

}  // namespace vantrel
