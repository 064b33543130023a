#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "window/DepthScope.h"
#include "window/Dialog.h"
#include "window/DialogHost.h"
#include "window/DialogUnits.h"
#include "window/GaugeControl.h"
#include "window/InputGate.h"
#include "window/PictureControl.h"

namespace vantrel {

// What the button pictures measure at the reference font.
inline constexpr int kButtonIconPixels = 16;

// A key as a toolkit reports it, before anyone has decided what it means.
struct KeyPress {
    enum class Key { kOther, kTab, kLeft, kRight, kUp, kDown, kSpace, kEnter, kEscape, kDelete };
    Key key = Key::kOther;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The dialog's key for a key press, if it is one. Ctrl or Alt with a navigation key
// leaves it to the control, except Ctrl or Alt with Up and Down, which move rows.
std::optional<DialogKey> ToDialogKey(const KeyPress& press);

// Base units from the dialog font's metrics: the width of the 52 letters A-Z and a-z
// and the font's line height, as the platform derives them.
BaseUnits BaseUnitsFromFont(int alphabetWidth, int height);

// What every host that draws real windows shares: it mirrors the model through a few
// drawing calls, brings input to the dialog only when it came from the user, and runs
// the dialog's posted work once the event that posted it is over. A host builds its
// widgets, draws them, runs its message loop and shows choosers and boxes; the rest
// lives here, so both windows behave the same by construction.
class DrawingHost : public DialogHost {
  public:
    void ControlChanged(const Control& control, const ControlChange& change) final;
    void FocusChanged(int id) final;
    void PostedWork() final;
    BaseUnits baseUnits() const override { return units_; }
    int ScaleReferencePixels(int pixels) const override;

    // A window is drawn for one dialog at a time and knows where its host is.
    DrawingHost(const DrawingHost&) = delete;
    DrawingHost& operator=(const DrawingHost&) = delete;

  protected:
    DrawingHost() = default;
    ~DrawingHost() override = default;

    // The window for `dialog` exists; from now on its controls are drawn.
    void AttachDialog(Dialog& dialog, BaseUnits units);
    void DetachDialog();
    Dialog* dialog() const { return dialog_; }
    // The control at `index` in template order, and back.
    const Control* ControlAt(std::size_t index) const;
    std::optional<std::size_t> IndexOf(const Control& control) const;

    // Draws every part of the control, as when the window opens.
    void DrawAll(const Control& control);
    // Drawing the host does on its own, such as placing the window, outside any
    // control change: nothing it causes reaches the dialog as input.
    template <typename Work>
    void Drawing(Work&& work) {
        DepthScope scope(gate_.applying);
        work();
    }
    bool drawing() const { return gate_.applying > 0; }
    // Set while a key press is with the dialog, so the focus it hands out can show as
    // keyboard focus.
    std::optional<DialogKey> keyInProgress() const { return keyInProgress_; }

    // The user's input, as the toolkit reported it. Each reaches the dialog only when
    // it is not the echo of our own drawing, and each shows what the dialog made of it.
    void UserClicked(int id);
    void UserSelected(int id, int row);
    void UserDoubleClicked(int id, int row);
    void UserTyped(int id, std::string_view text);
    void UserFocused(int id);
    void UserStepped(int id, int step);
    bool UserDropped(int id, const std::vector<std::string>& paths);
    void UserClosed();
    void UserMoved(int left, int top);
    void UserActivated();
    // The user gave the window this size, in the measure of its rectangle.
    void UserResized(int width, int height);
    // True when the dialog used the key; false leaves it to the focused control.
    bool UserPressed(const KeyPress& press);
    // The message that PostWork queued has arrived.
    void PostedArrived();

    // The drawing calls. Each runs with input held back.
    virtual bool Draws(const Control& control) const = 0;
    virtual void DrawEnabled(const Control& control) = 0;
    virtual void DrawText(const Control& control) = 0;
    virtual void DrawCheck(const Button& button) = 0;
    virtual void DrawImage(const Button& button, int pixels) = 0;
    virtual void DrawLimit(const Edit& edit) = 0;
    virtual void DrawToolTip(const Control& control) = 0;
    virtual void DrawRows(const ListBox& list, const ControlChange& change) = 0;
    virtual void DrawPicture(const PictureControl& picture) = 0;
    // The fill, the warning and the text, all at once.
    virtual void DrawGauge(const GaugeControl& gauge) = 0;
    virtual void DrawFocus(const Control& control) = 0;
    // Queues a message that calls PostedArrived once the current event is done.
    virtual void PostWork() = 0;
    // The width in pixels the control's text takes in its font, and a new place for a
    // control, in the client area: for statics whose text outgrows them.
    virtual int MeasureText(const Control& control) const = 0;
    virtual void PlaceControl(const Control& control, const WindowRect& place) = 0;

    // Puts every control where the dialog places it, the first time and whenever the
    // window's growth has changed: for a host's WindowChanged.
    void PlaceControls();

    // Shows the list box's own selection again, whatever the view did to it.
    void DrawSelection(int id);

  private:
    template <typename Action>
    void Forward(Action&& action) {
        gate_.Forward(dialog_, std::forward<Action>(action), [this] { PostWork(); });
    }
    // Qt and Win32 toggle buttons themselves on a click; show what the dialog decided.
    void ResyncButtons(int id);
    // A right-aligned static whose text is wider than its place grows to the left, and
    // a path static or a gauge beside it, which shorten their text anyway, give up the
    // room.
    void FitText(const Control& control);

    Dialog* dialog_ = nullptr;
    std::unordered_map<const Control*, std::size_t> indexOf_;
    std::unordered_set<const Control*> fitted_;
    std::optional<WindowSize> placedGrowth_;
    BaseUnits units_ = kReferenceBaseUnits;
    InputGate gate_;
    std::optional<DialogKey> keyInProgress_;
};

}  // namespace vantrel
