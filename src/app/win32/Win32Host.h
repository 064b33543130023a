#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/win32/Win32Chooser.h"
#include "window/Dialog.h"
#include "window/DialogHost.h"
#include "window/DialogUnits.h"
#include "window/InputGate.h"

// Window handles as <windows.h> declares them, so this header needs none of it.
struct HWND__;
struct HICON__;
struct tagMSG;

namespace vantrel {

// Draws a Dialog as a native Win32 dialog, built in memory from its template, and
// brings the user's input to it. The window only mirrors the model: every change
// comes in through ControlChanged and friends, and every click, key or drop goes out
// through the Dialog's User* calls. Check boxes and radio buttons are not automatic,
// the keys that move the focus or press a button never reach the dialog manager, and
// the close box asks the dialog, so the window layer decides each of them.
class Win32Host : public DialogHost {
  public:
    // Stands in for GetOpenFileNameW / GetSaveFileNameW: gets what they would be
    // given, returns the choice.
    using ChooserHook =
        std::function<std::optional<ChooserAnswer>(const ChooserRequest&, const NativeChooser&)>;
    // Stands in for MessageBoxW, with the MB_* type it would be given; returns its ID*
    // answer.
    using MessageBoxHook = std::function<int(const MessageBoxRequest&, unsigned int type)>;

    Win32Host();
    ~Win32Host() override;
    Win32Host(const Win32Host&) = delete;
    Win32Host& operator=(const Win32Host&) = delete;

    void SetChooserHook(ChooserHook hook) { chooserHook_ = std::move(hook); }
    void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }

    // Shows the window as RunModal does, for callers that drive a dialog started with
    // Dialog::Create.
    void Show();
    // Handles the messages waiting, as the modal loop would, and returns.
    void ProcessMessages();

    // The dialog window; null before OpenWindow and after the dialog has ended.
    HWND__* window() const { return window_; }
    // The window of the template's control at `index`, or null.
    HWND__* controlAt(std::size_t index) const;
    BaseUnits baseUnits() const { return units_; }
    // The tooltip control that shows the controls' tooltips.
    HWND__* toolTips() const { return toolTips_; }

    WindowRect OpenWindow(Dialog& dialog) override;
    void WindowChanged(const Dialog& dialog) override;
    void FocusChanged(int id) override;
    void ControlChanged(const Control& control, const ControlChange& change) override;
    void ShowMessageBox(const MessageBoxRequest& request) override;
    bool AskYesNo(const MessageBoxRequest& request) override;
    std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request) override;
    void PostedWork() override;
    void DialogEnded(int result) override;
    void RunModal(Dialog& dialog) override;
    int ScaleReferencePixels(int pixels) const override;

  private:
    struct Procs;
    friend struct Procs;

    void DestroyWindow();
    int RunMessageBox(const MessageBoxRequest& request);
    std::intptr_t OnMessage(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnControlCommand(int id, unsigned int code, HWND__* control);
    bool OnListMessage(int id, unsigned int message, std::uintptr_t wParam);
    // Keys for the window layer; true when the message was handled here.
    bool PreTranslate(tagMSG& message);
    void ApplyAll(const Control& control);
    void ApplyText(const Control& control, HWND__* window);
    void ApplyCheck(const Control& control, HWND__* window);
    void ApplyToolTip(const Control& control, HWND__* window);
    void ApplyImage(const Control& control, HWND__* window);
    void ApplyRows(const Control& control, HWND__* window, const ControlChange& change);
    void SyncSelection(const ListBox& list, HWND__* window);
    void ResyncButtons(int id);
    void ReportPosition();
    HICON__* Icon(IconId id, int size);
    HWND__* WindowOf(const Control& control) const;
    static std::wstring WindowText(HWND__* window);

    // Runs `action` on the dialog when the input came from the user, not from our
    // own drawing, and the dialog still takes input.
    template <typename Action>
    void Forward(Action&& action);

    // Posted to the dialog window (WM_APP + 1): run the dialog's posted work.
    static constexpr unsigned int kRunPostedMessage = 0x8000 + 1;

    Dialog* dialog_ = nullptr;
    HWND__* window_ = nullptr;
    HWND__* toolTips_ = nullptr;
    std::vector<std::uint16_t> template_;
    // Template order.
    std::vector<HWND__*> controls_;
    std::unordered_map<const Control*, std::size_t> indexOf_;
    std::map<std::pair<int, int>, HICON__*> icons_;
    BaseUnits units_ = kReferenceBaseUnits;
    InputGate gate_;
    bool shown_ = false;
    ChooserHook chooserHook_;
    MessageBoxHook messageBoxHook_;
};

template <typename Action>
void Win32Host::Forward(Action&& action) {
    gate_.Forward(dialog_, std::forward<Action>(action), [this] { PostedWork(); });
}

}  // namespace vantrel
