/*
 * Shows a dialog in a native Win32 window made from an in-memory template, and runs its message
 * boxes, file choosers and message loops. OpenWindow creates the window, pairs its children with
 * the dialog's controls by index, then draws and places them; the Draw functions later carry
 * single changes to the matching child. Messages come back through the procedures in Procs, which
 * find the host by a stored pointer. Ending a dialog merely detaches it and hides the window,
 * which the message loops destroy once the handlers have returned.
 */
#include <windows.h>

#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

#include "app/win32/Win32Host.h"
#include "app/win32/Win32MessageBox.h"
#include "app/win32/Win32Template.h"
#include "platform/win32/Wide.h"
#include "window/MessageLayout.h"

namespace vantrel {

namespace {

// Room for a multiple choice in UTF-16: thousands of files of the longest names.
constexpr DWORD kChooserBufferLength = 0x100000;
constexpr char kTooManyChosen[] =
    "The names of the chosen files are too long together. Choose fewer files at a time.";

void EnsureCommonControls() {
    // The initializer runs at the first call alone, however many hosts are made. The up-down and
    // progress classes must be registered before a template that uses them is opened, which is why
    // the constructor calls this.
    static const bool ready = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    static_cast<void>(ready);
}

// RunMessageBox passes this value to its hook; the laid-out box works from the request itself. The
// default button is the "No" in both questions, so a stray Enter declines. A yes/no warning gives
// MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING.
UINT MessageBoxType(const MessageBoxRequest& request) {
    UINT type = MB_OK;
    if (request.buttons == MessageBoxButtons::kYesNo) {
        type = MB_YESNO | MB_DEFBUTTON2;
    } else if (request.buttons == MessageBoxButtons::kYesSplitNo) {
        // Its "No" and "Cancel" are relabelled "Split" and "No" once the box is made.
        type = MB_YESNOCANCEL | MB_DEFBUTTON3;
    }
    switch (request.icon) {
        case MessageBoxIcon::kError:
            type |= MB_ICONERROR;
            break;
        case MessageBoxIcon::kWarning:
            type |= MB_ICONWARNING;
            break;
        case MessageBoxIcon::kNone:
            break;
    }
    return type;
}

}  // namespace

std::wstring Win32Host::WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One more character leaves room for the terminating NUL. The reported length may exceed the
    // real one, so the string is cut afterwards to the count actually copied; a failed read leaves
    // it empty.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(got, 0)));
    return text;
}

// The window procedures, which reach the host's private parts.
struct Win32Host::Procs {
    static INT_PTR CALLBACK Dialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            // lParam is the host that OpenWindow passed at creation. Keeping it in the window lets
            // later messages find it.
            SetWindowLongPtrW(window, DWLP_USER, lParam);
            reinterpret_cast<Win32Host*>(lParam)->window_ = window;
            return FALSE;  // the window layer sets the focus
        }
        auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(window, DWLP_USER));
        // Messages sent before WM_INITDIALOG find no host yet, and those sent while the window is
        // being destroyed find window_ already null. FALSE leaves both to the dialog manager.
        if (!host || host->window_ != window) {
            return FALSE;
        }
        return static_cast<INT_PTR>(host->OnMessage(message, wParam, lParam));
    }

    // The subclass's ID is the control's.
    static LRESULT CALLBACK List(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR id, DWORD_PTR data) {
        auto* host = reinterpret_cast<Win32Host*>(data);
        if (host && host->OnListMessage(static_cast<int>(id), message, wParam)) {
            return 0;
        }
        // This is the last message a window gets, so the subclass comes off here; the message
        // still goes on to the control.
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(window, List, id);
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    // The subclass's ID is the control's template index.
    static LRESULT CALLBACK Picture(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR index, DWORD_PTR data) {
        if (message == WM_NCDESTROY) {
            RemoveWindowSubclass(window, Picture, index);
        }
        // Drawn first, so that the focus shows over the picture.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (auto* host = reinterpret_cast<Win32Host*>(data)) {
            host->OnPictureMessage(static_cast<std::size_t>(index), window, message);
        }
        return result;
    }
};

Win32Host::Win32Host() {
    EnsureCommonControls();
}

Win32Host::~Win32Host() {
    DestroyWindow();
    // The icons are loaded without LR_SHARED, so the host owns them. They go after the window that
    // displays them.
    for (const auto& [key, icon] : icons_) {
        DestroyIcon(icon);
    }
}

// The order matters. The gauges go while their bars still exist, since their destructors touch the
// bars. window_ is cleared before the window is destroyed, so that messages sent on the way down
// no longer reach the host. The bitmaps go last, once no control can show them. With no window
// open, this leaves everything empty, so OpenWindow and the destructor call it without asking.
void Win32Host::DestroyWindow() {
    DetachDialog();
    gauges_.clear();
    controls_.clear();
    labels_.clear();  // children of the window
    if (toolTips_) {
        ::DestroyWindow(toolTips_);
        toolTips_ = nullptr;
    }
    hoverViews_.clear();
    if (window_) {
        HWND window = window_;
        window_ = nullptr;
        ::DestroyWindow(window);
    }
    bitmaps_.clear();
}

void Win32Host::NameControls() {
    const auto& controls = dialog()->controls();
    // Controls and child windows pair up by index. Both bounds are checked in case there are fewer
    // windows than controls.
    for (std::size_t i = 0; i < controls.size() && i < controls_.size(); ++i) {
        const Control& control = *controls[i];
        if (control.Name().empty()) {
            continue;
        }
        const std::wstring name = WideFromUtf8(control.Name());
        HWND window = controls_[i];
        const bool drawsNoText =
            control.kind() == ControlKind::kListBox || control.kind() == ControlKind::kUpDown ||
            (control.kind() == ControlKind::kPushButton && control.HasStyle(kStyleIcon));
        if (drawsNoText) {
            // Lists, up-downs and picture buttons draw no text of their own: it is their name.
            SetWindowTextW(window, name.c_str());
            continue;
        }
        if (control.kind() != ControlKind::kEdit) {
            continue;
        }
        // A field's text is what is typed: its name is the label just before it.
        HWND label =
            CreateWindowExW(0, WC_STATICW, name.c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0,
                            0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!label) {
            continue;
        }
        // A screen reader takes the static text just before a field as its name, so the label is
        // moved there from where its creation put it. It lacks WS_VISIBLE and has no size, so it
        // is not seen.
        HWND before = GetWindow(window, GW_HWNDPREV);
        SetWindowPos(label, before ? before : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        labels_.push_back(label);
    }
}

HWND Win32Host::controlAt(std::size_t index) const {
    return index < controls_.size() ? controls_[index] : nullptr;
}

// Null for a control that has no index here or no child window at its index.
HWND Win32Host::WindowOf(const Control& control) const {
    const std::optional<std::size_t> index = IndexOf(control);
    return index ? controlAt(*index) : nullptr;
}

bool Win32Host::Draws(const Control& control) const {
    return WindowOf(control) != nullptr;
}

HICON Win32Host::Icon(IconId id, int size) {
    if (id == IconId::kNone) {
        return nullptr;
    }
    // One icon is kept for each pair of ID and size, as the same picture is loaded anew at another
    // size. A failed load is not stored, so the next call tries again.
    const auto key = std::make_pair(static_cast<int>(id), size);
    if (const auto found = icons_.find(key); found != icons_.end()) {
        return found->second;
    }
    auto* icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                               MAKEINTRESOURCEW(static_cast<int>(id)), IMAGE_ICON,
                                               size, size, LR_DEFAULTCOLOR));
    if (icon) {
        icons_[key] = icon;
    }
    return icon;
}

WindowRect Win32Host::OpenWindow(Dialog& dialog) {
    // A host holds one window at a time: opening a dialog first closes the one before it.
    DestroyWindow();
    shown_ = false;
    template_ = BuildWin32Template(dialog.tmpl());
    // WM_INITDIALOG stores the window; the template's controls exist from then on.
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                               reinterpret_cast<LPCDLGTEMPLATEW>(template_.data()), nullptr,
                               Procs::Dialog, reinterpret_cast<LPARAM>(this));
    // window_ is set in WM_INITDIALOG, so null here means that the creation failed. The dialog is
    // then left unattached and the rectangle empty.
    if (!window_) {
        return WindowRect{};
    }
    // The dialog manager measures the template's font: the base units are its own.
    RECT units{4, 8, 0, 0};
    // MapDialogRect scales x by the horizontal base unit over 4 and y by the vertical one over 8,
    // so mapping 4 and 8 gives the units themselves: a font with units of 6 by 13 gives 6 and 13.
    MapDialogRect(window_, &units);
    AttachDialog(dialog, BaseUnits{std::max<int>(1, units.left), std::max<int>(1, units.top)});

    // Template order is the order of the children.
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The walk ends before the gauges and NameControls add their hidden labels. A label
        // inserted among the children before this would shift the controls after it to the wrong
        // index.
        controls_.push_back(child);
    }
    const auto& controls = dialog.controls();
    for (std::size_t i = 0; i < controls.size() && i < controls_.size(); ++i) {
        if (controls[i]->HasStyle(kStyleAcceptFiles)) {
            // The list itself becomes the drop target, so WM_DROPFILES arrives at its window and
            // not at the dialog; the subclass is what lets the host see it.
            DragAcceptFiles(controls_[i], TRUE);
            SetWindowSubclass(controls_[i], Procs::List, static_cast<UINT_PTR>(controls[i]->id()),
                              reinterpret_cast<DWORD_PTR>(this));
        }
        if (controls[i]->kind() == ControlKind::kPicture) {
            SetWindowSubclass(controls_[i], Procs::Picture, i, reinterpret_cast<DWORD_PTR>(this));
        }
        if (controls[i]->kind() == ControlKind::kGauge) {
            // Held by pointer, as the bar's window keeps the gauge's address.
            gauges_[i] = std::make_unique<GaugeBar>(controls_[i]);
        }
    }

    NameControls();

    // DrawToolTip does nothing without this window, so it is made before the controls are first
    // drawn.
    toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                                nullptr, GetModuleHandleW(nullptr), nullptr);

    for (const auto& control : controls) {
        DrawAll(*control);
    }
    // The dialog manager rounds sizes, not edges: every control goes where the layer puts it.
    PlaceControls();
    // The result is the outer rectangle, frame and caption included, in screen coordinates.
    RECT rect{};
    GetWindowRect(window_, &rect);
    return WindowRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Win32Host::DrawEnabled(const Control& control) {
    EnableWindow(WindowOf(control), control.IsWindowEnabled());
}

void Win32Host::DrawLimit(const Edit& edit) {
    // The limit holds for what the user types, not for text set by the program. A limit of 0 means
    // the most the control allows, not nothing.
    SendMessageW(WindowOf(edit), EM_SETLIMITTEXT, edit.GetLimitText(), 0);
}

void Win32Host::DrawText(const Control& control) {
    HWND window = WindowOf(control);
    switch (control.kind()) {
        case ControlKind::kPushButton:
            // The window text of a picture button, a list or an up-down is the name NameControls
            // gave it; writing the control's text there would overwrite that name.
            if (control.HasStyle(kStyleIcon)) {
                return;
            }
            break;
        case ControlKind::kListBox:
        case ControlKind::kUpDown:
        case ControlKind::kPicture:
        case ControlKind::kGauge:  // with the fill, in DrawGauge
            return;
        default:
            break;
    }
    const std::wstring text = WideFromUtf8(control.Text());
    // Setting an equal text would still repaint the control and send an edit's caret back to the
    // start.
    if (WindowText(window) == text) {
        return;
    }
    if (control.kind() == ControlKind::kEdit) {
        // Keep the caret where the user left it, as far as the new text allows.
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        SetWindowTextW(window, text.c_str());
        // With the selection's end at 8 and a new text of 5 characters, the caret lands at 5.
        // Equal start and end collapse any selection.
        const auto caret = static_cast<WPARAM>(std::min<std::size_t>(end, text.size()));
        SendMessageW(window, EM_SETSEL, caret, static_cast<LPARAM>(caret));
    } else {
        SetWindowTextW(window, text.c_str());
    }
}

void Win32Host::DrawToolTip(const Control& control) {
    HWND window = WindowOf(control);
    if (!toolTips_) {
        return;
    }
    std::wstring text = WideFromUtf8(control.ToolTip());
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tool is identified by the control's own window, and the tooltip watches that window's
    // mouse messages itself, so no loop has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    // The old tool is removed first, so a changed text replaces it instead of adding a second one.
    // With an empty text the control is left without a tip.
    SendMessageW(toolTips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!text.empty()) {
        // The control keeps its own copy of the text.
        tool.lpszText = text.data();
        SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Measures the text the window holds at this moment, not the control's, so a new text must be
// drawn before it is measured. Without a device context the width is 0.
int Win32Host::MeasureText(const Control& control) const {
    HWND window = WindowOf(control);
    const std::wstring text = WindowText(window);
    HDC dc = GetDC(window);
    if (!dc) {
        return 0;
    }
    // A fresh device context has the system's stock font selected, which would give other widths
    // than the font the control draws in.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old) {
        SelectObject(dc, old);
    }
    ReleaseDC(window, dc);
    return size.cx;
}

WindowRect Win32Host::ShownPicture(const PictureControl& picture, HWND window) const {
    RECT client{};
    GetClientRect(window, &client);
    const int dpi = ScreenDpi(window);
    const int width = DevicePixels(picture.GetPicture().width, dpi);
    const int height = DevicePixels(picture.GetPicture().height, dpi);
    // At the right, where the fields above end, and halfway down; centred where too wide.
    const int outline = picture.HasStyle(kStyleBorder) ? DevicePixels(1, dpi) : 0;
    // In a client 200 wide with an outline of 1, a picture 120 wide gets max(79, 40) = 79 and ends
    // just inside the outline. One 220 wide gets max(-21, -10) = -10 and loses 10 at either side.
    const int left = std::max(client.right - outline - width, (client.right - width) / 2);
    return WindowRect{left, (client.bottom - height) / 2, width, height};
}

// Renders a bitmap as large as the whole client area, with the picture where ShownPicture puts it.
// The focus ring asks the same function for its place, so the two stay aligned.
void Win32Host::DrawPicture(const PictureControl& picture) {
    HWND window = WindowOf(picture);
    const std::optional<std::size_t> index = IndexOf(picture);
    RECT client{};
    GetClientRect(window, &client);
    const WindowRect shown = ShownPicture(picture, window);
    const int outline = picture.HasStyle(kStyleBorder) ? DevicePixels(1, ScreenDpi(window)) : 0;
    BitmapPtr bitmap =
        MakePictureBitmap(picture.GetPicture(), client.right, client.bottom, shown, outline);
    SendMessageW(window, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap.get()));
    // The old bitmap goes only once the control no longer shows it.
    bitmaps_[*index] = std::move(bitmap);
    InvalidateRect(window, nullptr, TRUE);
    // A view that shows keeps up with the picture.
    if (const auto view = hoverViews_.find(*index);
        view != hoverViews_.end() && view->second.shown()) {
        // Replaying the hover shows the new picture in a newly computed place, or hides the view
        // if there is nothing to show any more.
        OnPictureMessage(*index, window, WM_MOUSEHOVER);
    }
}

HWND Win32Host::hoverView() const {
    for (const auto& [index, view] : hoverViews_) {
        if (view.shown()) {
            return view.shown();
        }
    }
    return nullptr;
}

void Win32Host::OnPictureMessage(std::size_t index, HWND window, unsigned int message) {
    const auto* picture = dynamic_cast<const PictureControl*>(ControlAt(index));
    // The controls still send messages while the window is torn down, when window_ is already
    // null; those are dropped here.
    if (!picture || !window_) {
        return;
    }
    switch (message) {
        case WM_MOUSEMOVE: {
            // Asks again for word of the pointer resting here and of its leaving.
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, window,
                                  HOVER_DEFAULT};
            TrackMouseEvent(&track);
            break;
        }
        case WM_MOUSEHOVER: {
            const RgbPicture& shown = picture->GetHoverPicture();
            if (shown.empty() || !IsWindowEnabled(window)) {
                // A picture may have lost its hover image, or its control may be disabled, since a
                // view was last shown, so any earlier view is taken down.
                hoverViews_[index].Hide();
                break;
            }
            const int dpi = ScreenDpi(window);
            const int width = DevicePixels(shown.width, dpi);
            const int height = DevicePixels(shown.height, dpi);
            const int outline = DevicePixels(1, dpi);
            RECT control{};
            GetWindowRect(window, &control);
            const WindowRect beside{control.left, control.top, control.right - control.left,
                                    control.bottom - control.top};
            const RECT work = WorkArea();
            // The view needs its outline on both sides: a 300 by 200 picture with an outline of 1
            // asks for 302 by 202. The work area is passed so that the place can be chosen within
            // it.
            const WindowRect place = PlaceBeside(
                beside, WindowSize{width + 2 * outline, height + 2 * outline},
                WindowRect{work.left, work.top, work.right - work.left, work.bottom - work.top});
            hoverViews_[index].Show(window_, shown, width, height, outline, place);
            break;
        }
        case WM_MOUSELEAVE:
        case WM_LBUTTONDOWN:
        case WM_ENABLE:
        case WM_SHOWWINDOW:
            if (const auto view = hoverViews_.find(index); view != hoverViews_.end()) {
                view->second.Hide();
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The repaint reaches the WM_PAINT case below, which adds the ring or, with the focus
            // gone, leaves it out.
            InvalidateRect(window, nullptr, FALSE);
            break;
        case WM_PAINT:
            if (GetFocus() == window && !picture->GetPicture().empty()) {
                // Two pixels of the highlight round the picture, over its outline.
                const WindowRect shown = ShownPicture(*picture, window);
                // The control has already finished its own painting, so its paint context is
                // closed and the ring needs a new one.
                HDC dc = GetDC(window);
                HBRUSH brush = GetSysColorBrush(COLOR_HIGHLIGHT);
                for (int ring = 1; ring <= DevicePixels(2, ScreenDpi(window)); ++ring) {
                    // FrameRect draws a line one pixel wide, so thickness comes from growing
                    // rectangles. Round a picture from 50 to 150, the first ring spans 49 to 151
                    // and the second 48 to 152.
                    const RECT r{shown.left - ring, shown.top - ring,
                                 shown.left + shown.width + ring, shown.top + shown.height + ring};
                    FrameRect(dc, &r, brush);
                }
                ReleaseDC(window, dc);
            }
            break;
        default:
            break;
    }
}

void Win32Host::DrawGauge(const GaugeControl& gauge) {
    const std::optional<std::size_t> index = IndexOf(gauge);
    // A gauge with no index or no window has no entry, and the change is passed over.
    if (const auto found = index ? gauges_.find(*index) : gauges_.end(); found != gauges_.end()) {
        found->second->Show(gauge);
    }
}

void Win32Host::ShowPictureBox(const PictureBoxRequest& request) {
    // The box takes its font from the dialog's template, so it can't be shown once the dialog is
    // detached.
    if (request.picture.empty() || !dialog()) {
        return;
    }
    const DialogTemplate& tmpl = dialog()->tmpl();
    const int dpi = ScreenDpi(window_);
    const int width = DevicePixels(request.picture.width, dpi);
    const int height = DevicePixels(request.picture.height, dpi);
    // A hook takes the place of the real box and gets the size already converted to device pixels.
    if (pictureBoxHook_) {
        pictureBoxHook_(request, width, height);
        return;
    }
    RunPictureBox(window_, request, width, height, tmpl.fontName, tmpl.fontPointSize);
}

void Win32Host::PlaceControl(const Control& control, const WindowRect& place) {
    HWND window = WindowOf(control);
    // SWP_NOZORDER keeps the children's order, which sets the tab order and keeps the hidden
    // labels next to what they name. Without it the null argument would move the control to the
    // top.
    SetWindowPos(window, nullptr, place.left, place.top, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
}

void Win32Host::DrawCheck(const Button& button) {
    SendMessageW(WindowOf(button), BM_SETCHECK, button.GetCheck() ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Host::DrawImage(const Button& button, int pixels) {
    // The button borrows the icon, which stays in the host's cache. For IconId::kNone the handle
    // is null and the button's picture is cleared.
    SendMessageW(WindowOf(button), BM_SETIMAGE, IMAGE_ICON,
                 reinterpret_cast<LPARAM>(Icon(button.GetImage(), pixels)));
}

// Runs after the list model has changed: the text of an inserted row is read back from the list at
// change.row. Once the rows are right, the native selection is brought in line with the model's.
void Win32Host::DrawRows(const ListBox& list, const ControlChange& change) {
    HWND window = WindowOf(list);
    switch (change.kind) {
        case ControlChangeKind::kRowInserted:
            SendMessageW(window, LB_INSERTSTRING, static_cast<WPARAM>(change.row),
                         reinterpret_cast<LPARAM>(WideFromUtf8(list.GetText(change.row)).c_str()));
            break;
        case ControlChangeKind::kRowDeleted:
            SendMessageW(window, LB_DELETESTRING, static_cast<WPARAM>(change.row), 0);
            break;
        case ControlChangeKind::kRowsReset:
            // Drawing is off while the rows are refilled, so a long list repaints once at the end
            // and not row by row.
            SendMessageW(window, WM_SETREDRAW, FALSE, 0);
            SendMessageW(window, LB_RESETCONTENT, 0, 0);
            for (int row = 0; row < list.GetCount(); ++row) {
                SendMessageW(window, LB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(WideFromUtf8(list.GetText(row)).c_str()));
            }
            SendMessageW(window, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(window, nullptr, TRUE);
            break;
        default:
            break;
    }
    const int selected = list.GetCurSel();
    // A row inserted above the selection moves the selection down but leaves the focus
    // box where it was, and the next arrow key would start from there: setting the
    // selection again brings the box along.
    if (static_cast<int>(SendMessageW(window, LB_GETCURSEL, 0, 0)) != selected ||
        (selected >= 0 &&
         static_cast<int>(SendMessageW(window, LB_GETCARETINDEX, 0, 0)) != selected)) {
        // If a row is inserted at 0, selection 2 becomes 3 while the focus box stays at 2, and
        // this moves it to 3. A value of -1 clears the selection.
        SendMessageW(window, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    // Rows that come or go above the selection move it on screen even where its index
    // stays; one look per burst of changes.
    if (!followPending_ && window_) {
        // The flag keeps one message in the queue however many rows change; FollowSelection clears
        // it. Posting puts the scrolling after the changes now under way.
        followPending_ = true;
        PostMessageW(window_, kFollowSelectionMessage, *IndexOf(list), 0);
    }
}

void Win32Host::FollowSelection(std::size_t index) {
    // Cleared before any return, or a list without a selection would block later requests.
    followPending_ = false;
    HWND list = controlAt(index);
    // LB_ERR is negative, so a missing list and a list with nothing selected both end at the test
    // below.
    const auto selected = list ? SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    if (selected < 0) {
        return;
    }
    RECT client{};
    GetClientRect(list, &client);
    const auto height = std::max<LRESULT>(1, SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    // Counts whole rows: a client height of 100 with rows of 16 holds 6. The lower bounds of 1
    // rule out a division by zero and a view of no rows.
    const auto rows = std::max<LRESULT>(1, client.bottom / height);
    const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    if (selected < top) {
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(selected), 0);
    } else if (selected >= top + rows) {
        // Scrolls just far enough to make the selection the last whole row. With 6 rows from top
        // 2, rows 2 to 7 show; selecting 9 sets the top to 4, which shows 4 to 9.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(selected - rows + 1), 0);
    }
}

void Win32Host::WindowChanged(const Dialog& dialog) {
    if (!window_) {
        return;
    }
    Drawing([&] {
        SetWindowTextW(window_, WideFromUtf8(dialog.caption()).c_str());
        SendMessageW(window_, WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(Icon(dialog.icon(), GetSystemMetrics(SM_CXICON))));
        SendMessageW(window_, WM_SETICON, ICON_SMALL,
                     reinterpret_cast<LPARAM>(Icon(dialog.icon(), GetSystemMetrics(SM_CXSMICON))));
        const WindowRect rect = dialog.GetWindowRect();
        SetWindowPos(window_, nullptr, rect.left, rect.top, rect.width, rect.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The controls are placed after the resize, when the window has its final client area.
        PlaceControls();
    });
}

WindowRect Win32Host::VisibleClientArea(const Dialog& dialog) const {
    RECT client{};
    if (!window_ || !GetClientRect(window_, &client)) {
        return DrawingHost::VisibleClientArea(dialog);
    }
    return WindowRect{0, 0, client.right, client.bottom};
}

// Gives the work area of the window's monitor, or of the primary one before a window exists. It is
// in screen coordinates, so left and top can be negative on a monitor left of or above the primary
// one.
std::optional<WindowRect> Win32Host::AvailableArea() const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    HMONITOR on = window_ ? MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (!on || !GetMonitorInfoW(on, &monitor)) {
        return std::nullopt;
    }
    const RECT& work = monitor.rcWork;
    return WindowRect{work.left, work.top, work.right - work.left, work.bottom - work.top};
}

void Win32Host::DrawFocus(const Control& control) {
    SetFocus(WindowOf(control));
}

namespace {

// Text as a message box draws it: in the system's message font.
class MessageFontMeasure final : public TextMeasure {
  public:
    MessageFontMeasure() : dc_(GetDC(nullptr)) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof(metrics);
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
            font_ = CreateFontIndirectW(&metrics.lfMessageFont);
        }
        // Without the message font the context's own font is measured instead. Without a context,
        // widths are 0 and the line height stays at its preset value.
        old_ = font_ && dc_ ? SelectObject(dc_, font_) : nullptr;
        TEXTMETRICW text{};
        if (dc_ && GetTextMetricsW(dc_, &text)) {
            lineHeight_ = text.tmHeight + text.tmExternalLeading;
        }
    }
    ~MessageFontMeasure() {
        // The font must be deselected before it is deleted, and the context released after both.
        if (old_) {
            SelectObject(dc_, old_);
        }
        if (font_) {
            DeleteObject(font_);
        }
        if (dc_) {
            ReleaseDC(nullptr, dc_);
        }
    }
    MessageFontMeasure(const MessageFontMeasure&) = delete;
    MessageFontMeasure& operator=(const MessageFontMeasure&) = delete;

    int TextWidth(std::string_view text) const override {
        const std::wstring wide = WideFromUtf8(std::string(text));
        SIZE size{};
        if (dc_) {
            GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
        }
        return size.cx;
    }
    int LineHeight() const override { return lineHeight_; }

  private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int lineHeight_ = 16;
};

}  // namespace

// Unlike AvailableArea, this has an answer even when the monitor can't be queried: it starts from
// the primary screen's full size, which the system's work area then replaces if that call
// succeeds.
RECT Win32Host::WorkArea() const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    HMONITOR shown = window_ ? MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY)
                             : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (shown && GetMonitorInfoW(shown, &monitor)) {
        return monitor.rcWork;
    }
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Fits the text to the room left on screen once the box's icon, buttons and margins are accounted
// for, then shows the box. The result is the button's ID, such as IDYES, which AskYesNo and
// AskYesSplitNo translate.
int Win32Host::RunMessageBox(const MessageBoxRequest& asked) {
    const MessageFontMeasure measure;
    const RECT area = WorkArea();
    const MessageBoxChrome chrome =
        LaidOutMessageBoxChrome(measure.LineHeight(), asked.icon != MessageBoxIcon::kNone);
    const MessageBoxRequest request = FitMessage(
        asked, measure,
        RoomForMessage(
            WindowRect{area.left, area.top, area.right - area.left, area.bottom - area.top},
            chrome.width, chrome.height));
    const UINT type = MessageBoxType(request);
    // The hook gets the request after fitting, and its return value counts as the pressed button.
    if (messageBoxHook_) {
        return messageBoxHook_(request, type);
    }
    return RunLaidOutMessageBox(window_, request);
}

void Win32Host::ShowMessageBox(const MessageBoxRequest& request) {
    RunMessageBox(request);
}

bool Win32Host::AskYesNo(const MessageBoxRequest& request) {
    MessageBoxRequest question = request;
    // The caller's choice of buttons is overridden on a copy, since the answer can be read
    // correctly only from this set.
    question.buttons = MessageBoxButtons::kYesNo;
    // Closing the box answers IDNO, as its default button does.
    return RunMessageBox(question) == IDYES;
}

SplitAnswer Win32Host::AskYesSplitNo(const MessageBoxRequest& request) {
    MessageBoxRequest question = request;
    question.buttons = MessageBoxButtons::kYesSplitNo;
    const int answer = RunMessageBox(question);
    // Closing the box answers IDCANCEL, the button labelled "No".
    switch (answer) {
        case IDYES:
            return SplitAnswer::kYes;
        case IDNO:
            return SplitAnswer::kSplit;
        // Any result but the two above counts as "No", so a box that returns neither does not
        // start anything.
        default:
            return SplitAnswer::kNo;
    }
}

std::optional<ChooserAnswer> Win32Host::RunChooser(const ChooserRequest& request) {
    const NativeChooser native = MakeNativeChooser(request);
    if (chooserHook_) {
        return chooserHook_(request, native);
    }
    std::wstring buffer(kChooserBufferLength, L'\0');
    // At most one character less than the buffer is copied, so a NUL remains at the end even after
    // an overlong name.
    std::copy_n(native.file.begin(), std::min<std::size_t>(native.file.size(), buffer.size() - 1),
                buffer.begin());
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = window_;
    chooser.lpstrFilter = native.filter.c_str();
    chooser.nFilterIndex = native.filterIndex;
    chooser.lpstrFile = buffer.data();
    chooser.nMaxFile = kChooserBufferLength;
    // Null, unlike an empty string, leaves the folder to the system; the title below likewise
    // falls back to the system's own, and a null extension means none is appended.
    chooser.lpstrInitialDir = native.initialFolder.empty() ? nullptr : native.initialFolder.c_str();
    chooser.lpstrTitle = native.title.empty() ? nullptr : native.title.c_str();
    chooser.lpstrDefExt =
        native.defaultExtension.empty() ? nullptr : native.defaultExtension.c_str();
    chooser.Flags = native.flags;
    const BOOL chosen = native.save ? GetSaveFileNameW(&chooser) : GetOpenFileNameW(&chooser);
    if (!chosen) {
        // A choice that was made but does not fit is said, never dropped silently.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            ShowMessageBox(MessageBoxRequest{kTooManyChosen,
                                             dialog() ? dialog()->applicationName() : std::string(),
                                             MessageBoxIcon::kWarning});
        }
        // Cancelling also ends here: the chooser then returns FALSE with no extended error, and no
        // message is shown.
        return std::nullopt;
    }
    ChooserAnswer answer;
    answer.paths = ChosenPaths(buffer);
    // The chooser writes back the filter the user ended on, counted from 1.
    answer.filterIndex = static_cast<int>(chooser.nFilterIndex);
    return answer;
}

void Win32Host::PostWork() {
    if (window_) {
        // The posted message brings the work into the message loop, after the handler now running
        // has returned. With no window the request is dropped.
        PostMessageW(window_, kRunPostedMessage, 0, 0);
    }
}

void Win32Host::DialogEnded(int) {
    // The window goes once the handler that ended the dialog has returned.
    DetachDialog();
    if (window_) {
        ShowWindow(window_, SW_HIDE);
        // Wakes a GetMessageW that waits in RunModal, so that its loop sees that the dialog is
        // gone. Without it the loop would sleep until some other message came.
        PostMessageW(window_, WM_NULL, 0, 0);
    }
}

void Win32Host::Show() {
    if (!window_) {
        return;
    }
    // Acts once for each window, as OpenWindow resets the flag; later calls neither raise the
    // window nor move the focus.
    if (!shown_) {
        shown_ = true;
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        ReportPosition();
        // Showing lets the dialog manager move the focus; it belongs where the dialog put it.
        if (dialog()) {
            FocusChanged(dialog()->focus());
        }
    }
}

void Win32Host::ProcessMessages() {
    MSG message{};
    // Empties the queue without waiting. window_ is tested on every round because a handled
    // message may have destroyed the window.
    while (window_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Taking WM_QUIT off the queue would hide it from an outer loop, so it is posted again
            // with its exit code.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // A message that either call has handled must not be dispatched a second time.
        // IsDialogMessageW supplies the Tab, arrow and Enter keys' behaviour.
        if (PreTranslate(message) || IsDialogMessageW(window_, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The dialog ended during one of these messages. No handler called from this loop is still
    // running, so the window can go now.
    if (window_ && !dialog()) {
        DestroyWindow();
    }
}

void Win32Host::RunModal(Dialog& dialog) {
    // A dialog that ended before it was run, or that is not the one attached here, has no loop to
    // wait in.
    if (dialog.ended() || this->dialog() != &dialog) {
        return;
    }
    Show();
    MSG message{};
    while (this->dialog() && window_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 on failure. A plain truth test would take -1
        // for a message.
        if (got == 0 || got == -1) {
            break;
        }
        if (PreTranslate(message) || IsDialogMessageW(window_, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow();
}

}  // namespace vantrel
