/*
 * Runs a dialog built from a template and turns what the user does into calls of its handlers.
 * Create attaches the host, opens the window and lets OnInitDialog fill it; after that the User...
 * methods check that the target accepts input, update focus and control state, and pass a notice
 * to OnCommand or to a route. Changes to controls travel the other way, through ControlChanged to
 * the host. Work posted from a handler waits until no handler is running. Window size is kept as a
 * minimum plus growth_, so rect_ and growth_ must change together.
 */
#include "window/Dialog.h"

#include <algorithm>

#include "window/DepthScope.h"
#include "window/GaugeControl.h"
#include "window/PictureControl.h"

namespace vantrel {

namespace {

// Pictures are left out here because they take focus only under the conditions of
// IsKeyboardPicture; a click on an up-down leaves the focus where it was.
bool TakesFocusOnClick(ControlKind kind) {
    switch (kind) {
        case ControlKind::kListBox:
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
        case ControlKind::kEdit:
            return true;
        default:
            return false;
    }
}

// A picture that clicks reach, made a tab stop, is there for the keyboard too.
bool IsKeyboardPicture(const Control& control) {
    return control.kind() == ControlKind::kPicture && control.HasStyle(kStyleNotify) &&
           control.tmpl().tabStop;
}

// The class chosen here is what later casts by kind rely on, such as the one to Button in
// UserClick. Statics and group boxes need no state of their own and get the plain Control.
std::unique_ptr<Control> MakeControl(const ControlTemplate& tmpl, ControlObserver& observer) {
    switch (tmpl.kind) {
        case ControlKind::kListBox:
            return std::make_unique<ListBox>(tmpl, observer);
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            return std::make_unique<Button>(tmpl, observer);
        case ControlKind::kEdit:
            return std::make_unique<Edit>(tmpl, observer);
        case ControlKind::kUpDown:
            return std::make_unique<UpDown>(tmpl, observer);
        case ControlKind::kPicture:
            return std::make_unique<PictureControl>(tmpl, observer);
        case ControlKind::kGauge:
            return std::make_unique<GaugeControl>(tmpl, observer);
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
            break;
    }
    return std::make_unique<Control>(tmpl, observer);
}

}  // namespace

Dialog::Dialog(DialogTemplate tmpl, std::string applicationName)
    : tmpl_(std::move(tmpl)), applicationName_(std::move(applicationName)) {
    // Controls keep the template's order, which decides both the radio groups and which tab stop
    // is first.
    for (const auto& control : tmpl_.controls) {
        controls_.push_back(MakeControl(control, *this));
        // Several labels share kIdStatic, so none of them can be looked up by id.
        if (control.id != kIdStatic) {
            byId_[control.id] = controls_.back().get();
        }
    }
    for (const ControlName& named : tmpl_.names) {
        if (Control* control = GetDlgItem(named.id)) {
            control->SetName(named.name);
            control->SetToolTip(named.toolTip);
        }
    }
}

Dialog::~Dialog() = default;

// The host is kept as a plain pointer and must outlive its use here. The window is opened before
// OnInitDialog so that the handler can already measure and move it; when the handler returns
// false, the focus stays as it left it.
void Dialog::Create(DialogHost& host) {
    host_ = &host;
    caption_ = tmpl_.caption;
    rect_ = host.OpenWindow(*this);
    HandleEvent([&] {
        if (OnInitDialog()) {
            FocusFirstVisibleTabStop();
        }
    });
}

int Dialog::DoModal(DialogHost& host) {
    Create(host);
    // OnInitDialog may already have ended the dialog, and then there is nothing to run.
    if (!ended()) {
        host.RunModal(*this);
    }
    return result_.value_or(kIdCancel);
}

Control* Dialog::GetDlgItem(int id) const {
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// Walks back from the control to the nearest group start, or to the first control, then collects
// radio buttons up to the next group start. In the builder's template kIdSms leads back to
// kIdGauge, and the group is kIdSms, kIdSms2 and kIdGameGear. An unknown id gives an empty group.
std::vector<int> Dialog::RadioGroup(int id) const {
    std::size_t at = 0;
    while (at < controls_.size() && controls_[at]->id() != id) {
        ++at;
    }
    if (at == controls_.size()) {
        return {};
    }
    std::size_t first = at;
    while (first > 0 && !controls_[first]->tmpl().groupStart) {
        --first;
    }
    std::vector<int> group;
    for (std::size_t i = first; i < controls_.size(); ++i) {
        if (i > first && controls_[i]->tmpl().groupStart) {
            break;
        }
        if (controls_[i]->kind() == ControlKind::kRadioButton) {
            group.push_back(controls_[i]->id());
        }
    }
    return group;
}

WindowRect DialogHost::VisibleClientArea(const Dialog& dialog) const {
    const WindowRect rect = dialog.GetWindowRect();
    return WindowRect{0, 0, rect.width, rect.height};
}

bool Dialog::IsControlVisible(int id) const {
    const Control* control = GetDlgItem(id);
    return control && IsControlVisible(*control);
}

// A control counts as visible when any part of it overlaps the visible area; one that only touches
// the edge does not. In an area 300 pixels wide from 0, a control starting at 299 is visible and
// one at 300 is not. Before a host is attached, everything counts as visible.
bool Dialog::IsControlVisible(const Control& control) const {
    if (!host_) {
        return true;
    }
    const WindowRect area = host_->VisibleClientArea(*this);
    const WindowRect place = ControlPlace(control);
    return place.left < area.left + area.width && area.left < place.left + place.width &&
           place.top < area.top + area.height && area.top < place.top + place.height;
}

// growth_ is the part of the size that the user may take away again: a window 700 wide with a
// growth of 100 has a minimum of 600.
WindowSize Dialog::MinimumWindowSize() const {
    return WindowSize{rect_.width - growth_.width, rect_.height - growth_.height};
}

WindowRect Dialog::ControlPlace(const Control& control) const {
    return ToPixels(control.tmpl(), host_ ? host_->baseUnits() : kReferenceBaseUnits, growth_);
}

bool Dialog::CanTakeFocus(int id) const {
    const Control* control = GetDlgItem(id);
    return control && (TakesFocusOnClick(control->kind()) || IsKeyboardPicture(*control)) &&
           control->IsWindowEnabled() && IsControlVisible(id);
}

// Runs no command handler, so code can set a radio button without its click being handled.
void Dialog::CheckRadio(int id) {
    for (const int other : RadioGroup(id)) {
        Item<Button>(other).SetCheck(other == id ? 1 : 0);
    }
}

void Dialog::FocusFirstVisibleTabStop() {
    for (const auto& control : controls_) {
        if (control->tmpl().tabStop && CanTakeFocus(control->id())) {
            SetFocus(control->id());
            return;
        }
    }
}

// Asked before each action on a control, and again after a handler has run, since a handler can
// end the dialog or disable the control.
bool Dialog::Accepts(int id) const {
    const Control* control = GetDlgItem(id);
    return !ended() && control && control->IsWindowEnabled();
}

void Dialog::UserClick(int id) {
    if (!Accepts(id)) {
        return;
    }
    HandleEvent([&] {
        Control& control = *GetDlgItem(id);
        // Focus moves before the click takes effect, so an edit being left gets its kKillFocus
        // first and the command sees what that handler stored.
        if (TakesFocusOnClick(control.kind())) {
            SetFocus(id);
        }
        // The focus change may have run a handler that ended or changed the dialog.
        if (Accepts(id)) {
            // The check changes before OnCommand, so the handler reads the new state.
            if (control.kind() == ControlKind::kCheckBox && control.HasStyle(kStyleAuto)) {
                auto& box = static_cast<Button&>(control);
                box.SetCheck(box.GetCheck() ? 0 : 1);
            } else if (control.kind() == ControlKind::kRadioButton &&
                       control.HasStyle(kStyleAuto)) {
                CheckRadio(id);
            }
            if (control.kind() == ControlKind::kPushButton ||
                control.kind() == ControlKind::kCheckBox ||
                control.kind() == ControlKind::kRadioButton ||
                (control.kind() == ControlKind::kPicture && control.HasStyle(kStyleNotify))) {
                OnCommand(id, Notice::kClicked);
            }
        }
    });
}

void Dialog::UserSelectRow(int id, int row) {
    if (!Accepts(id) || GetDlgItem(id)->kind() != ControlKind::kListBox) {
        return;
    }
    HandleEvent([&] {
        SetFocus(id);
        auto& list = Item<ListBox>(id);
        // Checked after SetFocus, whose handler may have changed the rows. Selecting the current
        // row again sends no notice.
        if (row >= 0 && row < list.GetCount() && row != list.GetCurSel()) {
            list.SetCurSel(row);
            if (list.HasStyle(kStyleNotify)) {
                OnCommand(id, Notice::kSelectionChanged);
            }
        }
    });
}

void Dialog::UserDoubleClick(int id, int row) {
    if (!Accepts(id) || GetDlgItem(id)->kind() != ControlKind::kListBox) {
        return;
    }
    // The row is selected first, so its selection notice comes before the double click.
    UserSelectRow(id, row);
    if (!Accepts(id)) {
        return;
    }
    HandleEvent([&] {
        const auto& list = Item<ListBox>(id);
        if (row >= 0 && row < list.GetCount() && list.HasStyle(kStyleNotify)) {
            OnCommand(id, Notice::kDoubleClicked);
        }
    });
}

void Dialog::UserType(int id, std::string_view text) {
    // Typing into a field the user cannot see would change data unseen.
    if (!Accepts(id) || GetDlgItem(id)->kind() != ControlKind::kEdit || !IsControlVisible(id)) {
        return;
    }
    HandleEvent([&] {
        SetFocus(id);
        auto& edit = Item<Edit>(id);
        // The typed text replaces the field's whole content, and no notice is sent; a handler
        // hears of it when the focus leaves.
        edit.SetText(edit.FilterTyped(text));
    });
}

void Dialog::UserFocus(int id) {
    if (!Accepts(id) || !IsControlVisible(id)) {
        return;
    }
    HandleEvent([&] { SetFocus(id); });
}

void Dialog::UserPressEnter() {
    if (ended()) {
        return;
    }
    // A focused push button or keyboard picture is pressed; with the focus elsewhere, Enter means
    // OK. The focus does not move, so no kKillFocus is sent beforehand.
    HandleEvent([&] {
        const Control* focused = GetDlgItem(focus_);
        if (focused && focused->IsWindowEnabled() &&
            (focused->kind() == ControlKind::kPushButton || IsKeyboardPicture(*focused))) {
            OnCommand(focus_, Notice::kClicked);
        } else {
            OnCommand(kIdOk, Notice::kClicked);
        }
    });
}

void Dialog::UserPressEscape() {
    if (ended()) {
        return;
    }
    HandleEvent([&] { OnCommand(kIdCancel, Notice::kClicked); });
}

void Dialog::UserUpDown(int id, int step) {
    if (!Accepts(id) || GetDlgItem(id)->kind() != ControlKind::kUpDown) {
        return;
    }
    HandleEvent([&] {
        const Route* route = FindRoute(Notice::kDeltaPos, id);
        // A delta handler that returns true refuses the step, and the position stays as it was.
        const bool refused = route && route->delta && route->delta(step);
        if (!refused) {
            auto& upDown = Item<UpDown>(id);
            upDown.SetPos(upDown.GetPos() + step);
        }
    });
}

bool Dialog::UserDropFiles(int id, std::vector<std::string> paths) {
    if (!Accepts(id) || !GetDlgItem(id)->HasStyle(kStyleAcceptFiles)) {
        return false;
    }
    HandleEvent([&] {
        // Drops are routed to the dialog itself, whichever control took them. The result says only
        // that the control accepts files, not that a route handled them.
        if (const Route* route = FindRoute(Notice::kDropFiles, kDialogItself);
            route && route->drop) {
            route->drop(DroppedFiles(std::move(paths)));
        }
    });
    return true;
}

void Dialog::UserRequestClose() {
    if (ended()) {
        return;
    }
    HandleEvent([&] { OnClose(); });
}

void Dialog::UserActivate() {
    if (ended()) {
        return;
    }
    HandleEvent([&] { OnActivate(); });
}

void Dialog::UserMoveWindow(int left, int top) {
    if (ended()) {
        return;
    }
    rect_.left = left;
    rect_.top = top;
}

void Dialog::UserResizeWindow(int width, int height) {
    if (ended()) {
        return;
    }
    const WindowSize minimum = MinimumWindowSize();
    const WindowSize growth = tmpl_.sizable ? WindowSize{std::max(0, width - minimum.width),
                                                         std::max(0, height - minimum.height)}
                                            : WindowSize{};
    // With a minimum of 500 x 400, a request for 450 x 420 becomes 500 x 420 and counts as
    // refused. The host must then be told even if growth_ is unchanged, as its window may already
    // have the refused size.
    const bool refused =
        minimum.width + growth.width != width || minimum.height + growth.height != height;
    if (growth == growth_ && !refused) {
        return;
    }
    growth_ = growth;
    rect_.width = minimum.width + growth.width;
    rect_.height = minimum.height + growth.height;
    if (host_) {
        host_->WindowChanged(*this);
    }
}

void Dialog::RunPosted() {
    while (!posted_.empty() && !ended()) {
        auto work = std::move(posted_.front());
        // Taken off the queue before it runs, so a nested call cannot run it twice. Work it posts
        // itself runs in this same loop; whatever is left once the dialog has ended is dropped.
        posted_.pop_front();
        DepthScope scope(depth_);
        work();
    }
    posted_.clear();
}

bool Dialog::OnCommand(int id, Notice notice) {
    // Routes come first, so one for kIdOk or kIdCancel replaces the default of ending the dialog.
    if (const Route* route = FindRoute(notice, id); route && route->plain) {
        route->plain();
        return true;
    }
    if (notice == Notice::kClicked && (id == kIdOk || id == kIdCancel)) {
        EndDialog(id);
        return true;
    }
    return false;
}

void Dialog::SetRoutes(std::vector<Route> routes) {
    routes_ = std::move(routes);
}

void Dialog::SetCaption(std::string caption) {
    caption_ = std::move(caption);
    if (host_) {
        host_->WindowChanged(*this);
    }
}

void Dialog::SetIcon(IconId icon) {
    icon_ = icon;
    if (host_) {
        host_->WindowChanged(*this);
    }
}

// Leaves growth_ alone, so a width changed here changes the minimum size too. If the focused
// control is now out of sight, the focus moves to one that can be seen.
void Dialog::MoveWindow(const WindowRect& rect) {
    rect_ = rect;
    if (host_) {
        host_->WindowChanged(*this);
    }
    if (GetDlgItem(focus_) && !IsControlVisible(focus_)) {
        FocusFirstVisibleTabStop();
    }
}

WindowRect Dialog::KeepOnScreen(WindowRect rect) const {
    const std::optional<WindowRect> area = host_ ? host_->AvailableArea() : std::nullopt;
    if (!area) {
        return rect;
    }
    const int right = area->left + area->width;
    // Only the right edge is brought back, and the left edge wins if the window is too wide. In an
    // area from 0 to 1000, a window 300 wide at 800 moves to 700, and one 1200 wide goes to 0.
    if (rect.left + rect.width > right) {
        rect.left = std::max(area->left, right - rect.width);
    }
    return rect;
}

WindowSize Dialog::GrowthInDialogUnits() const {
    return ToDialogUnits(growth_, host_ ? host_->baseUnits() : kReferenceBaseUnits);
}

// The size given is the total growth over the minimum, not an addition to the present growth.
// keepFree, in pixels, is room left unused: with a minimum of 600, an area of 1000 and 200 kept
// free, a growth of 300 is cut to 200.
void Dialog::GrowWindow(WindowSize dialogUnits, WindowSize keepFree) {
    if (!tmpl_.sizable) {
        return;
    }
    const WindowSize minimum = MinimumWindowSize();
    WindowSize growth = ToPixels(dialogUnits, host_ ? host_->baseUnits() : kReferenceBaseUnits);
    growth.width = std::max(0, growth.width);
    growth.height = std::max(0, growth.height);
    const std::optional<WindowRect> area = host_ ? host_->AvailableArea() : std::nullopt;
    if (area) {
        growth.width =
            std::max(0, std::min(growth.width, area->width - keepFree.width - minimum.width));
        growth.height =
            std::max(0, std::min(growth.height, area->height - keepFree.height - minimum.height));
    }
    // The window grows around its centre, and stays on screen.
    WindowRect rect = rect_;
    rect.left -= (growth.width - growth_.width) / 2;
    rect.top -= (growth.height - growth_.height) / 2;
    rect.width = minimum.width + growth.width;
    rect.height = minimum.height + growth.height;
    if (area) {
        rect.left =
            std::max(area->left, std::min(rect.left, area->left + area->width - rect.width));
        rect.top = std::max(area->top, std::min(rect.top, area->top + area->height - rect.height));
    }
    // Set before MoveWindow, which places the focused control by growth_ to see whether it is
    // still visible.
    growth_ = growth;
    MoveWindow(rect);
}

WindowRect Dialog::FitOnScreen(WindowRect rect) {
    const std::optional<WindowRect> area = host_ ? host_->AvailableArea() : std::nullopt;
    if (area && rect.width > area->width) {
        // Only growth is given up, never the minimum: at 1100 wide in an area of 1000 with a
        // growth of 60, the width becomes 1040. rect_ is not updated here, so the caller must
        // apply the returned rectangle to keep it in step with growth_.
        const int given = std::min(growth_.width, rect.width - area->width);
        growth_.width -= given;
        rect.width -= given;
    }
    return KeepOnScreen(rect);
}

int Dialog::ScaleReferencePixels(int pixels) const {
    return host_ ? host_->ScaleReferencePixels(pixels) : pixels;
}

void Dialog::SetFocus(int id) {
    if (id == focus_ || !GetDlgItem(id)) {
        return;
    }
    const int previous = focus_;
    // Set before the old edit's handler runs, so a focus change made by that handler stands.
    focus_ = id;
    if (host_) {
        host_->FocusChanged(id);
    }
    const Control* old = GetDlgItem(previous);
    if (old && old->kind() == ControlKind::kEdit) {
        OnCommand(previous, Notice::kKillFocus);
    }
}

void Dialog::EndDialog(int result) {
    // The first result stands; later calls change nothing.
    if (ended()) {
        return;
    }
    result_ = result;
    if (host_) {
        host_->DialogEnded(result);
    }
}

void Dialog::PostClose() {
    // The close waits until running handlers have returned and then goes through OnClose, which
    // may keep the dialog open.
    posted_.emplace_back([this] { UserRequestClose(); });
}

void Dialog::ShowMessage(std::string text, const std::string& caption, MessageBoxIcon icon) {
    if (!host_) {
        return;
    }
    host_->ShowMessageBox(
        MessageBoxRequest{std::move(text), caption.empty() ? applicationName_ : caption, icon});
}

void Dialog::ShowMessage(MessageBoxRequest request) {
    if (!host_) {
        return;
    }
    if (request.caption.empty()) {
        request.caption = applicationName_;
    }
    host_->ShowMessageBox(request);
}

bool Dialog::AskYesNo(std::string text, const std::string& caption, MessageBoxIcon icon) {
    // Without a host nobody can answer, which counts as no.
    if (!host_) {
        return false;
    }
    return host_->AskYesNo(MessageBoxRequest{std::move(text),
                                             caption.empty() ? applicationName_ : caption, icon,
                                             MessageBoxButtons::kYesNo});
}

SplitAnswer Dialog::AskYesSplitNo(std::string text, const std::string& caption,
                                  MessageBoxIcon icon) {
    if (!host_) {
        return SplitAnswer::kNo;
    }
    return host_->AskYesSplitNo(MessageBoxRequest{std::move(text),
                                                  caption.empty() ? applicationName_ : caption,
                                                  icon, MessageBoxButtons::kYesSplitNo});
}

void Dialog::ShowPicture(RgbPicture picture, const std::string& caption) {
    if (host_ && !picture.empty()) {
        host_->ShowPictureBox(
            PictureBoxRequest{std::move(picture), caption.empty() ? applicationName_ : caption});
    }
}

bool Dialog::ChooseFileToOpen(ChooserRecord& record) {
    // The namespace is needed because the member of the same name hides the free function.
    return host_ && vantrel::ChooseFileToOpen(*host_, record);
}

bool Dialog::ChooseFileToSave(ChooserRecord& record) {
    return host_ && vantrel::ChooseFileToSave(*host_, record);
}

void Dialog::ControlChanged(const Control& control, const ControlChange& change) {
    if (host_) {
        host_->ControlChanged(control, change);
    }
}

// The first match wins. The pointer refers into routes_ and is good only until SetRoutes replaces
// them.
const Route* Dialog::FindRoute(Notice notice, int id) const {
    for (const auto& route : routes_) {
        if (route.notice == notice && route.id == id) {
            return &route;
        }
    }
    return nullptr;
}

void Dialog::EventDone() {
    // Asks the host to run posted work only after the outermost handler has finished, so it does
    // not run in the middle of one.
    if (depth_ == 0 && !posted_.empty() && host_ && !ended()) {
        host_->PostedWork();
    }
}

}  // namespace vantrel
