#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "app/win32/Win32Host.h"
#include "platform/win32/Wide.h"

namespace vantrel {

namespace {

KeyPress ToKeyPress(WPARAM key) {
    using Key = KeyPress::Key;
    KeyPress press;
    press.shift = GetKeyState(VK_SHIFT) < 0;
    press.ctrl = GetKeyState(VK_CONTROL) < 0;
    press.alt = GetKeyState(VK_MENU) < 0;
    switch (key) {
        case VK_RETURN:
            press.key = Key::kEnter;
            break;
        case VK_ESCAPE:
            press.key = Key::kEscape;
            break;
        case VK_TAB:
            press.key = Key::kTab;
            break;
        case VK_LEFT:
            press.key = Key::kLeft;
            break;
        case VK_RIGHT:
            press.key = Key::kRight;
            break;
        case VK_UP:
            press.key = Key::kUp;
            break;
        case VK_DOWN:
            press.key = Key::kDown;
            break;
        case VK_SPACE:
            press.key = Key::kSpace;
            break;
        case VK_DELETE:
            press.key = Key::kDelete;
            break;
        default:
            break;
    }
    return press;
}

}  // namespace

// The dialog's keys go to the window layer, which knows the tab order, the radio groups
// and what the user can see; the dialog manager sees none of them. Alt with a key comes
// as WM_SYSKEYDOWN: of those only the move keys are ours, the rest the system's.
bool Win32Host::PreTranslate(MSG& message) {
    if (!window_ || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    // The release of the Alt that moved rows is ours too: the system would take Alt
    // pressed and released with no key between (that it saw) for the way into the menu.
    if (message.message == WM_SYSKEYUP || message.message == WM_KEYUP) {
        const bool alt =
            message.wParam == VK_MENU || message.wParam == VK_LMENU || message.wParam == VK_RMENU;
        if (altMoved_ && alt) {
            altMoved_ = false;
            return true;
        }
        // The moving key's own release, which the system never saw go down.
        return altMoved_ && message.message == WM_SYSKEYUP;
    }
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) {
        return false;
    }
    const KeyPress press = ToKeyPress(message.wParam);
    const std::optional<DialogKey> key = ToDialogKey(press);
    const bool moves = key == DialogKey::kMoveUp || key == DialogKey::kMoveDown;
    if (message.message == WM_SYSKEYDOWN ? !moves : press.key == KeyPress::Key::kOther) {
        return false;
    }
    // Ctrl+Tab or Shift+Left are the control's alone: the dialog manager would move
    // the focus on some of them.
    if (!key) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        return true;
    }
    if (!UserPressed(press)) {
        // The focused control takes the key itself, never the dialog manager.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    } else if (message.message == WM_SYSKEYDOWN) {
        altMoved_ = true;
    }
    return true;
}

void Win32Host::ReportPosition() {
    // A minimised window stands nowhere the dialog should remember.
    if (window_ && IsWindowVisible(window_) && !IsIconic(window_)) {
        RECT rect{};
        GetWindowRect(window_, &rect);
        UserMoved(rect.left, rect.top);
    }
}

void Win32Host::ReportSize() {
    if (window_ && !IsIconic(window_)) {
        RECT rect{};
        GetWindowRect(window_, &rect);
        UserResized(rect.right - rect.left, rect.bottom - rect.top);
    }
}

std::intptr_t Win32Host::OnMessage(unsigned int message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const unsigned int code = HIWORD(wParam);
            auto* control = reinterpret_cast<HWND>(lParam);
            if (!control) {
                // From the dialog manager or an accelerator, never from our own keys.
                if (id == IDOK || id == IDCANCEL) {
                    UserPressed(
                        KeyPress{id == IDOK ? KeyPress::Key::kEnter : KeyPress::Key::kEscape});
                }
            } else {
                OnControlCommand(id, code, control);
            }
            return TRUE;
        }
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == static_cast<UINT>(UDN_DELTAPOS)) {
                const auto* change = reinterpret_cast<const NMUPDOWN*>(lParam);
                const int id = static_cast<int>(header->idFrom);
                UserStepped(id, change->iDelta);
                // The position is the model's; the control itself never moves.
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            UserClosed();
            return TRUE;
        case kRunPostedMessage:
            PostedArrived();
            return TRUE;
        case kFollowSelectionMessage:
            FollowSelection(static_cast<std::size_t>(wParam));
            return TRUE;
        case WM_MOVE:
            ReportPosition();
            return FALSE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                UserActivated();
            } else {
                // Another window, a box of ours included, has the user now.
                for (auto& [index, view] : hoverViews_) {
                    view.Hide();
                }
            }
            return FALSE;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                ReportSize();
            }
            return FALSE;
        case WM_GETMINMAXINFO:
            // Never smaller than the dialog's own size.
            if (dialog()) {
                const WindowSize minimum = dialog()->MinimumWindowSize();
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                limits->ptMinTrackSize = POINT{minimum.width, minimum.height};
                return TRUE;
            }
            return FALSE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<std::intptr_t>(
                dialog() ? Icon(dialog()->icon(), GetSystemMetrics(SM_CXICON)) : nullptr);
        default:
            return FALSE;
    }
}

void Win32Host::OnControlCommand(int id, unsigned int code, HWND control) {
    const Control* model = dialog() ? dialog()->GetDlgItem(id) : nullptr;
    if (!model || drawing()) {
        return;
    }
    switch (model->kind()) {
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            if (code == BN_CLICKED) {
                UserClicked(id);
            } else if (code == BN_SETFOCUS) {
                UserFocused(id);
            }
            break;
        case ControlKind::kListBox: {
            const int row = static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0));
            if (code == LBN_SELCHANGE) {
                UserSelected(id, row);
            } else if (code == LBN_DBLCLK) {
                UserDoubleClicked(id, row);
            } else if (code == LBN_SETFOCUS) {
                UserFocused(id);
            }
            break;
        }
        case ControlKind::kEdit:
            if (code == EN_CHANGE) {
                UserTyped(id, Utf8FromWide(WindowText(control)));
            } else if (code == EN_SETFOCUS) {
                UserFocused(id);
            }
            break;
        case ControlKind::kPicture:
            if (code == STN_CLICKED) {
                UserClicked(id);
            }
            break;
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
        case ControlKind::kUpDown:
        case ControlKind::kGauge:
            break;
    }
}

bool Win32Host::OnListMessage(int id, unsigned int message, std::uintptr_t wParam) {
    if (message != WM_DROPFILES) {
        return false;
    }
    auto* drop = reinterpret_cast<HDROP>(wParam);
    std::vector<std::string> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The length leaves out the terminator: a path of 12 characters needs a buffer of 13, cut
        // back to 12 afterwards.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(Utf8FromWide(path));
    }
    // Frees the drop handle, so the paths must be copied by now.
    DragFinish(drop);
    if (!paths.empty()) {
        UserDropped(id, paths);
    }
    // True even for an empty drop, since the handle is already freed and nobody else may read it.
    return true;
}

}  // namespace vantrel
