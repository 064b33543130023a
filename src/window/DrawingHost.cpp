#include "window/DrawingHost.h"

#include <algorithm>

namespace vantrel {

namespace {

// Letters in the string the platform measures a dialog font's average width with.
constexpr int kAlphabetLetters = 26 * 2;

bool IsToggle(ControlKind kind) {
    return kind == ControlKind::kCheckBox || kind == ControlKind::kRadioButton;
}

}  // namespace

std::optional<DialogKey> ToDialogKey(const KeyPress& press) {
    using Key = KeyPress::Key;
    switch (press.key) {
        case Key::kEnter:
            return DialogKey::kEnter;
        case Key::kEscape:
            return DialogKey::kEscape;
        default:
            break;
    }
    if (press.ctrl || press.alt) {
        if (press.shift || press.ctrl == press.alt) {
            return std::nullopt;
        }
        if (press.key == Key::kUp) {
            return DialogKey::kMoveUp;
        }
        if (press.key == Key::kDown) {
            return DialogKey::kMoveDown;
        }
        return std::nullopt;
    }
    if (press.key == Key::kTab) {
        return press.shift ? DialogKey::kShiftTab : DialogKey::kTab;
    }
    if (press.shift) {
        return std::nullopt;
    }
    switch (press.key) {
        case Key::kLeft:
            return DialogKey::kLeft;
        case Key::kRight:
            return DialogKey::kRight;
        case Key::kUp:
            return DialogKey::kUp;
        case Key::kDown:
            return DialogKey::kDown;
        case Key::kSpace:
            return DialogKey::kSpace;
        case Key::kDelete:
            return DialogKey::kDelete;
        default:
            return std::nullopt;
    }
}

// Dividing by 26 instead of 52 gives twice the average width, and adding one before halving rounds
// it. A width of 338 gives 13, then 14 / 2 = 7, where the exact average is 6.5.
BaseUnits BaseUnitsFromFont(int alphabetWidth, int height) {
    // The average width rounded half up, as the platform rounds it.
    const int x = (alphabetWidth / (kAlphabetLetters / 2) + 1) / 2;
    // Neither unit may fall to zero, or every control converted with it would collapse to no size.
    return BaseUnits{std::max(1, x), std::max(1, height)};
}

int DrawingHost::ScaleReferencePixels(int pixels) const {
    return vantrel::ScaleReferencePixels(pixels, units_);
}

void DrawingHost::AttachDialog(Dialog& dialog, BaseUnits units) {
    dialog_ = &dialog;
    units_ = units;
    gate_.postedPending = false;
    indexOf_.clear();
    fitted_.clear();
    placedGrowth_.reset();
    const auto& controls = dialog.controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        indexOf_[controls[i].get()] = i;
    }
}

// Leaves units_ as it is, so ScaleReferencePixels still answers after the window is gone.
void DrawingHost::DetachDialog() {
    dialog_ = nullptr;
    indexOf_.clear();
    fitted_.clear();
}

const Control* DrawingHost::ControlAt(std::size_t index) const {
    if (!dialog_ || index >= dialog_->controls().size()) {
        return nullptr;
    }
    return dialog_->controls()[index].get();
}

std::optional<std::size_t> DrawingHost::IndexOf(const Control& control) const {
    const auto found = indexOf_.find(&control);
    if (found == indexOf_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void DrawingHost::DrawAll(const Control& control) {
    if (!Draws(control)) {
        return;
    }
    Drawing([&] {
        DrawEnabled(control);
        DrawText(control);
        FitText(control);
        DrawToolTip(control);
        switch (control.kind()) {
            case ControlKind::kCheckBox:
            case ControlKind::kRadioButton:
                DrawCheck(static_cast<const Button&>(control));
                break;
            case ControlKind::kPushButton:
                DrawImage(static_cast<const Button&>(control),
                          ScaleReferencePixels(kButtonIconPixels));
                break;
            case ControlKind::kEdit:
                DrawLimit(static_cast<const Edit&>(control));
                break;
            case ControlKind::kListBox:
                DrawRows(static_cast<const ListBox&>(control),
                         ControlChange{ControlChangeKind::kRowsReset});
                break;
            case ControlKind::kPicture:
                DrawPicture(static_cast<const PictureControl&>(control));
                break;
            case ControlKind::kGauge:
                DrawGauge(static_cast<const GaugeControl&>(control));
                break;
            case ControlKind::kStatic:
            case ControlKind::kGroupBox:
            case ControlKind::kUpDown:
                break;
        }
    });
}

void DrawingHost::ControlChanged(const Control& control, const ControlChange& change) {
    if (!Draws(control)) {
        return;
    }
    Drawing([&] {
        switch (change.kind) {
            case ControlChangeKind::kText:
                DrawText(control);
                FitText(control);
                if (control.kind() == ControlKind::kGauge) {
                    DrawGauge(static_cast<const GaugeControl&>(control));
                }
                break;
            case ControlChangeKind::kCheck:
                if (IsToggle(control.kind())) {
                    DrawCheck(static_cast<const Button&>(control));
                }
                break;
            case ControlChangeKind::kEnabled:
                DrawEnabled(control);
                break;
            case ControlChangeKind::kImage:
                if (control.kind() == ControlKind::kPushButton) {
                    DrawImage(static_cast<const Button&>(control),
                              ScaleReferencePixels(kButtonIconPixels));
                }
                break;
            case ControlChangeKind::kLimit:
                if (control.kind() == ControlKind::kEdit) {
                    DrawLimit(static_cast<const Edit&>(control));
                }
                break;
            case ControlChangeKind::kToolTip:
                DrawToolTip(control);
                break;
            case ControlChangeKind::kPicture:
                if (control.kind() == ControlKind::kPicture) {
                    DrawPicture(static_cast<const PictureControl&>(control));
                }
                break;
            case ControlChangeKind::kGauge:
                if (control.kind() == ControlKind::kGauge) {
                    DrawGauge(static_cast<const GaugeControl&>(control));
                }
                break;
            case ControlChangeKind::kRowInserted:
            case ControlChangeKind::kRowDeleted:
            case ControlChangeKind::kRowsReset:
            case ControlChangeKind::kRowSelected:
                if (control.kind() == ControlKind::kListBox) {
                    DrawRows(static_cast<const ListBox&>(control), change);
                }
                break;
        }
    });
}

void DrawingHost::FocusChanged(int id) {
    const Control* control = dialog_ ? dialog_->GetDlgItem(id) : nullptr;
    if (control && Draws(*control)) {
        Drawing([&] { DrawFocus(*control); });
    }
}

void DrawingHost::PostedWork() {
    PostWork();
}

// Work that arrives during an event only leaves a mark. When the outermost Forward ends it sees
// the mark and calls PostWork, and the newly queued message comes back here with no event running.
void DrawingHost::PostedArrived() {
    if (gate_.forwarding > 0) {
        // A modal loop inside an event got here first: wait for the event's end.
        gate_.postedPending = true;
        return;
    }
    // Going through Forward counts the posted work as an event too, so a modal loop it opens
    // cannot start further posted work inside it.
    Forward([](Dialog& dialog) { dialog.RunPosted(); });
}

void DrawingHost::DrawSelection(int id) {
    // Tested here because UserSelected and UserDoubleClicked call this even when Forward has
    // dropped their input as an echo.
    if (drawing() || !dialog_) {
        return;
    }
    const Control* control = dialog_->GetDlgItem(id);
    if (control && control->kind() == ControlKind::kListBox && Draws(*control)) {
        const auto& list = static_cast<const ListBox&>(*control);
        Drawing([&] {
            DrawRows(list, ControlChange{ControlChangeKind::kRowSelected, list.GetCurSel()});
        });
    }
}

void DrawingHost::FitText(const Control& control) {
    if (control.kind() != ControlKind::kStatic || !control.HasStyle(kStyleRight)) {
        return;
    }
    const WindowRect home = dialog_->ControlPlace(control);
    const int right = home.left + home.width;
    const int needed = MeasureText(control);
    const bool grows = needed > home.width;
    // Only what grew, or grew before, moves: the rest stays where the toolkit put it.
    if (!grows && fitted_.erase(&control) == 0) {
        return;
    }
    WindowRect place = home;
    if (grows) {
        fitted_.insert(&control);
        place.left = std::max(0, right - needed);
        place.width = right - place.left;
    }
    PlaceControl(control, place);
    for (const auto& other : dialog_->controls()) {
        const bool yields =
            (other->kind() == ControlKind::kStatic && other->HasStyle(kStylePathEllipsis)) ||
            other->kind() == ControlKind::kGauge;
        if (!yields || !Draws(*other)) {
            continue;
        }
        WindowRect beside = dialog_->ControlPlace(*other);
        const bool sameLine =
            beside.top < home.top + home.height && home.top < beside.top + beside.height;
        const int gap = home.left - (beside.left + beside.width);
        if (!sameLine || gap < 0) {
            continue;
        }
        beside.width = std::max(0, std::min(beside.width, place.left - gap - beside.left));
        PlaceControl(*other, beside);
    }
}

void DrawingHost::PlaceControls() {
    if (!dialog_ || placedGrowth_ == dialog_->growth()) {
        return;
    }
    placedGrowth_ = dialog_->growth();
    fitted_.clear();
    Drawing([&] {
        for (const auto& control : dialog_->controls()) {
            if (Draws(*control)) {
                PlaceControl(*control, dialog_->ControlPlace(*control));
            }
        }
        // Right-aligned texts wider than their place grow from it again.
        for (const auto& control : dialog_->controls()) {
            if (Draws(*control)) {
                FitText(*control);
            }
        }
    });
}

// Runs after the click was forwarded, and looks the dialog up again because handling the click may
// have detached it. For a radio button the whole group is redrawn, since the toolkit may have
// changed its neighbours as well.
void DrawingHost::ResyncButtons(int id) {
    const Control* control = dialog_ ? dialog_->GetDlgItem(id) : nullptr;
    if (!control || !IsToggle(control->kind())) {
        return;
    }
    const std::vector<int> members =
        control->kind() == ControlKind::kRadioButton ? dialog_->RadioGroup(id) : std::vector{id};
    for (const int member : members) {
        const Control* other = dialog_->GetDlgItem(member);
        if (other && Draws(*other)) {
            Drawing([&] { DrawCheck(static_cast<const Button&>(*other)); });
        }
    }
}

void DrawingHost::UserClicked(int id) {
    // Forward would drop an echo by itself, but ResyncButtons would still run and draw again.
    if (drawing()) {
        return;
    }
    Forward([id](Dialog& dialog) { dialog.UserClick(id); });
    ResyncButtons(id);
}

void DrawingHost::UserSelected(int id, int row) {
    // A negative row stands for no selection and is not passed on, yet the redraw below still puts
    // the list's own selection back.
    if (row >= 0) {
        Forward([id, row](Dialog& dialog) { dialog.UserSelectRow(id, row); });
    }
    DrawSelection(id);
}

void DrawingHost::UserDoubleClicked(int id, int row) {
    Forward([id, row](Dialog& dialog) { dialog.UserDoubleClick(id, row); });
    DrawSelection(id);
}

// The text is only viewed, so the caller's characters must stay valid until this returns.
void DrawingHost::UserTyped(int id, std::string_view text) {
    if (drawing()) {
        return;
    }
    Forward([id, text](Dialog& dialog) { dialog.UserType(id, text); });
    // The dialog may have cut or filtered what was typed.
    const Control* control = dialog_ ? dialog_->GetDlgItem(id) : nullptr;
    if (control && Draws(*control)) {
        Drawing([&] { DrawText(*control); });
    }
}

void DrawingHost::UserFocused(int id) {
    // Controls that no code looks up share kIdStatic, so it cannot tell which one got the focus.
    if (drawing() || id == kIdStatic) {
        return;
    }
    Forward([id](Dialog& dialog) { dialog.UserFocus(id); });
    // The dialog keeps the focus off what the user cannot see: the toolkit moved it
    // there anyway, so it goes back.
    if (dialog_ && dialog_->focus() != id) {
        // Draws with input held back, so a focus event the toolkit raises meanwhile does not come
        // back in as the user's.
        FocusChanged(dialog_->focus());
    }
}

void DrawingHost::UserStepped(int id, int step) {
    Forward([id, step](Dialog& dialog) { dialog.UserUpDown(id, step); });
}

bool DrawingHost::UserDropped(int id, const std::vector<std::string>& paths) {
    bool taken = false;
    // Capturing the locals by reference works because Forward runs the action before it returns.
    // If Forward drops the input, the answer stays false.
    Forward([id, &paths, &taken](Dialog& dialog) { taken = dialog.UserDropFiles(id, paths); });
    return taken;
}

void DrawingHost::UserClosed() {
    Forward([](Dialog& dialog) { dialog.UserRequestClose(); });
}

void DrawingHost::UserActivated() {
    // A box or chooser of a running event gives the window back: that event is not over.
    if (!drawing() && gate_.forwarding == 0) {
        Forward([](Dialog& dialog) { dialog.UserActivate(); });
    }
}

// Calls the dialog directly, so a move does not count as a forwarded event and is not stopped by
// the ended test in Forward.
void DrawingHost::UserMoved(int left, int top) {
    if (!drawing() && dialog_) {
        dialog_->UserMoveWindow(left, top);
    }
}

void DrawingHost::UserResized(int width, int height) {
    if (!drawing() && dialog_) {
        dialog_->UserResizeWindow(width, height);
    }
}

bool DrawingHost::UserPressed(const KeyPress& press) {
    const std::optional<DialogKey> key = ToDialogKey(press);
    if (!key) {
        return false;
    }
    const bool command = *key == DialogKey::kEnter || *key == DialogKey::kEscape;
    bool used = false;
    // Enter and Escape are not recorded, so focus handed out during them does not show as keyboard
    // focus.
    if (!command) {
        keyInProgress_ = key;
    }
    Forward([&key, &used](Dialog& dialog) { used = dialog.UserKey(*key); });
    // Cleared as soon as the dialog is done, or a later focus change by mouse would pass for a
    // keyboard one.
    keyInProgress_.reset();
    // Enter and Escape belong to the dialog even when it no longer takes them.
    return used || command;
}

}  // namespace vantrel
