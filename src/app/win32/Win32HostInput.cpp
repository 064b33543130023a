#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "app/win32/Win32Host.h"
#include "platform/win32/Wide.h"
#include "window/DepthScope.h"

namespace vantrel {

namespace {

// The keys the dialog answers itself; Ctrl or Alt with them is left to the controls.
std::optional<DialogKey> DialogKeyOf(WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) {
        return std::nullopt;
    }
    switch (key) {
        case VK_TAB:
            return shift ? DialogKey::kShiftTab : DialogKey::kTab;
        case VK_LEFT:
            return shift ? std::nullopt : std::optional(DialogKey::kLeft);
        case VK_RIGHT:
            return shift ? std::nullopt : std::optional(DialogKey::kRight);
        case VK_UP:
            return shift ? std::nullopt : std::optional(DialogKey::kUp);
        case VK_DOWN:
            return shift ? std::nullopt : std::optional(DialogKey::kDown);
        case VK_SPACE:
            return shift ? std::nullopt : std::optional(DialogKey::kSpace);
        default:
            return std::nullopt;
    }
}

}  // namespace

// Enter, Escape, Tab, the arrows and Space go to the window layer, which knows the tab
// order, the radio groups and what the user can see; the dialog manager sees none of
// them.
bool Win32Host::PreTranslate(MSG& message) {
    if (!window_ || message.message != WM_KEYDOWN ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    switch (message.wParam) {
        case VK_RETURN:
            Forward([](Dialog& dialog) { dialog.UserPressEnter(); });
            return true;
        case VK_ESCAPE:
            Forward([](Dialog& dialog) { dialog.UserPressEscape(); });
            return true;
        default:
            break;
    }
    const std::optional<DialogKey> key = DialogKeyOf(message.wParam);
    if (!key) {
        return false;
    }
    bool taken = false;
    Forward([&key, &taken](Dialog& dialog) { taken = dialog.UserKey(*key); });
    if (!taken) {
        // The focused control takes the key itself, never the dialog manager.
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void Win32Host::ReportPosition() {
    if (!window_ || !dialog_ || gate_.applying > 0 || !IsWindowVisible(window_)) {
        return;
    }
    RECT rect{};
    GetWindowRect(window_, &rect);
    dialog_->UserMoveWindow(rect.left, rect.top);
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
                if (id == IDOK) {
                    Forward([](Dialog& dialog) { dialog.UserPressEnter(); });
                } else if (id == IDCANCEL) {
                    Forward([](Dialog& dialog) { dialog.UserPressEscape(); });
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
                const int step = change->iDelta;
                Forward([id, step](Dialog& dialog) { dialog.UserUpDown(id, step); });
                // The position is the model's; the control itself never moves.
                SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            Forward([](Dialog& dialog) { dialog.UserRequestClose(); });
            return TRUE;
        case kRunPostedMessage:
            if (gate_.forwarding > 0) {
                // A modal loop inside an event got here first: wait for the event's end.
                gate_.postedPending = true;
            } else {
                Forward([](Dialog& dialog) { dialog.RunPosted(); });
            }
            return TRUE;
        case WM_MOVE:
            ReportPosition();
            return FALSE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<std::intptr_t>(
                dialog_ ? Icon(dialog_->icon(), GetSystemMetrics(SM_CXICON)) : nullptr);
        default:
            return FALSE;
    }
}

void Win32Host::OnControlCommand(int id, unsigned int code, HWND control) {
    if (gate_.applying > 0 || !dialog_) {
        return;
    }
    const Control* model = dialog_->GetDlgItem(id);
    if (!model) {
        return;
    }
    switch (model->kind()) {
        case ControlKind::kPushButton:
        case ControlKind::kCheckBox:
        case ControlKind::kRadioButton:
            if (code == BN_CLICKED) {
                Forward([id](Dialog& dialog) { dialog.UserClick(id); });
                // Nothing checks itself here; show what the dialog decided.
                ResyncButtons(id);
            } else if (code == BN_SETFOCUS) {
                Forward([id](Dialog& dialog) { dialog.UserFocus(id); });
            }
            break;
        case ControlKind::kListBox: {
            const int row = static_cast<int>(SendMessageW(control, LB_GETCURSEL, 0, 0));
            if (code == LBN_SELCHANGE) {
                Forward([id, row](Dialog& dialog) { dialog.UserSelectRow(id, row); });
            } else if (code == LBN_DBLCLK) {
                Forward([id, row](Dialog& dialog) { dialog.UserDoubleClick(id, row); });
            } else if (code == LBN_SETFOCUS) {
                Forward([id](Dialog& dialog) { dialog.UserFocus(id); });
            }
            if (dialog_) {
                SyncSelection(dialog_->Item<ListBox>(id), control);
            }
            break;
        }
        case ControlKind::kEdit:
            if (code == EN_CHANGE) {
                const std::string text = Utf8FromWide(WindowText(control));
                Forward([id, &text](Dialog& dialog) { dialog.UserType(id, text); });
                // The dialog may have cut or filtered what was typed.
                if (dialog_) {
                    DepthScope scope(gate_.applying);
                    ApplyText(dialog_->Item<Edit>(id), control);
                }
            } else if (code == EN_SETFOCUS) {
                Forward([id](Dialog& dialog) { dialog.UserFocus(id); });
            }
            break;
        case ControlKind::kStatic:
        case ControlKind::kGroupBox:
        case ControlKind::kUpDown:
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
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(Utf8FromWide(path));
    }
    DragFinish(drop);
    if (!paths.empty()) {
        Forward([id, &paths](Dialog& dialog) { dialog.UserDropFiles(id, paths); });
    }
    return true;
}

}  // namespace vantrel
