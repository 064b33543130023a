// The keyboard interface of a dialog: tab order, groups and the arrow keys.

#include "window/Dialog.h"

namespace vantrel {

namespace {

// Controls that take the arrow keys themselves rather than leave them to the dialog.
bool WantsArrows(ControlKind kind) {
    return kind == ControlKind::kListBox || kind == ControlKind::kEdit ||
           kind == ControlKind::kUpDown;
}

bool IsButton(ControlKind kind) {
    return kind == ControlKind::kPushButton || kind == ControlKind::kCheckBox ||
           kind == ControlKind::kRadioButton;
}

}  // namespace

std::size_t Dialog::IndexOf(int id) const {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->id() == id) {
            return i;
        }
    }
    return controls_.size();
}

bool Dialog::IsTabStop(std::size_t index) const {
    const Control& control = *controls_[index];
    if (!CanTakeFocus(control.id())) {
        return false;
    }
    if (control.tmpl().tabStop) {
        return true;
    }
    if (control.kind() != ControlKind::kRadioButton) {
        return false;
    }
    // A radio group is one stop: its checked button, or its first one when none is.
    const std::vector<int> group = RadioGroup(control.id());
    int first = 0;
    for (const int member : group) {
        if (!CanTakeFocus(member)) {
            continue;
        }
        if (Item<Button>(member).GetCheck()) {
            return member == control.id();
        }
        if (first == 0) {
            first = member;
        }
    }
    return first == control.id();
}

int Dialog::NextTabStop(std::size_t from, bool backwards) const {
    const std::size_t count = controls_.size();
    // From no control at all, Tab starts at the first and Shift+Tab at the last.
    std::size_t at = from < count ? from : (backwards ? 0 : count - 1);
    for (std::size_t step = 0; step < count; ++step) {
        at = backwards ? (at + count - 1) % count : (at + 1) % count;
        if (at == from) {
            break;
        }
        if (IsTabStop(at)) {
            return controls_[at]->id();
        }
    }
    return 0;
}

int Dialog::NextInGroup(std::size_t from, bool backwards) const {
    std::size_t first = from;
    while (first > 0 && !controls_[first]->tmpl().groupStart) {
        --first;
    }
    std::size_t end = first + 1;
    while (end < controls_.size() && !controls_[end]->tmpl().groupStart) {
        ++end;
    }
    const std::size_t size = end - first;
    std::size_t at = from - first;
    for (std::size_t step = 1; step < size; ++step) {
        at = backwards ? (at + size - 1) % size : (at + 1) % size;
        const int id = controls_[first + at]->id();
        if (CanTakeFocus(id)) {
            return id;
        }
    }
    return 0;
}

bool Dialog::UserKey(DialogKey key) {
    if (ended() || controls_.empty()) {
        return false;
    }
    if (key == DialogKey::kEnter) {
        UserPressEnter();
        return true;
    }
    if (key == DialogKey::kEscape) {
        UserPressEscape();
        return true;
    }
    const std::size_t at = IndexOf(focus_);
    const Control* focused = GetDlgItem(focus_);
    // Whatever has the focus without being seen takes no keys.
    if (focused && !IsControlVisible(focus_)) {
        if (key == DialogKey::kTab || key == DialogKey::kShiftTab) {
            HandleEvent([&] { FocusFirstVisibleTabStop(); });
        }
        return true;
    }
    switch (key) {
        case DialogKey::kTab:
        case DialogKey::kShiftTab: {
            const int next = NextTabStop(at, key == DialogKey::kShiftTab);
            if (next != 0) {
                HandleEvent([&] { SetFocus(next); });
            }
            return true;
        }
        case DialogKey::kLeft:
        case DialogKey::kRight:
        case DialogKey::kUp:
        case DialogKey::kDown: {
            const bool backwards = key == DialogKey::kLeft || key == DialogKey::kUp;
            // An up-down that takes the arrow keys steps once per press, never on a
            // timer of its own.
            if (focused && focused->kind() == ControlKind::kUpDown &&
                focused->HasStyle(kStyleArrowKeys) &&
                (key == DialogKey::kUp || key == DialogKey::kDown)) {
                UserUpDown(focus_, backwards ? -1 : +1);
                return true;
            }
            if (!focused || WantsArrows(focused->kind())) {
                return false;
            }
            const int next = NextInGroup(at, backwards);
            if (next == 0) {
                return true;
            }
            HandleEvent([&] {
                SetFocus(next);
                const Control& target = *GetDlgItem(next);
                // Moving onto an automatic radio button chooses it, as a click would.
                if (target.kind() == ControlKind::kRadioButton && target.HasStyle(kStyleAuto) &&
                    Accepts(next) && !Item<Button>(next).GetCheck()) {
                    CheckRadio(next);
                    OnCommand(next, Notice::kClicked);
                }
            });
            return true;
        }
        case DialogKey::kSpace:
            if (!focused ||
                !(IsButton(focused->kind()) || focused->kind() == ControlKind::kPicture)) {
                return false;
            }
            UserClick(focus_);
            return true;
        case DialogKey::kMoveUp:
        case DialogKey::kMoveDown: {
            const auto mover = rowMovers_.find(focus_);
            if (mover == rowMovers_.end()) {
                return false;
            }
            // The rows move; the keyboard stays on the list for the next move.
            const int list = focus_;
            UserUpDown(mover->second, key == DialogKey::kMoveUp ? -1 : +1);
            if (!ended() && focus_ != list && CanTakeFocus(list)) {
                HandleEvent([&] { SetFocus(list); });
            }
            return true;
        }
        case DialogKey::kDelete: {
            // The list keeps the focus, as it does for the move keys.
            const auto remover = rowRemovers_.find(focus_);
            if (remover == rowRemovers_.end() || !Accepts(remover->second)) {
                return false;
            }
            HandleEvent([&] { OnCommand(remover->second, Notice::kClicked); });
            return true;
        }
        case DialogKey::kEnter:
        case DialogKey::kEscape:
            break;
    }
    return false;
}

void Dialog::SetRowMover(int listId, int upDownId) {
    rowMovers_[listId] = upDownId;
}

void Dialog::SetRowRemover(int listId, int buttonId) {
    rowRemovers_[listId] = buttonId;
}

}  // namespace vantrel
