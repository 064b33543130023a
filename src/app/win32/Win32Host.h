#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/Win32Chooser.h"
#include "app/win32/Win32Gauge.h"
#include "app/win32/Win32Picture.h"
#include "window/Dialog.h"
#include "window/DrawingHost.h"

// Window handles as <windows.h> declares them, so this header needs none of it.
struct HWND__;
struct HICON__;
struct tagMSG;
struct tagRECT;

namespace vantrel {

// Draws a Dialog as a native Win32 dialog, built in memory from its template, and
// brings the user's input to it. The window only mirrors the model: every change
// comes in through ControlChanged and friends, and every click, key or drop goes out
// through the Dialog's User* calls. Check boxes and radio buttons are not automatic,
// the keys that move the focus or press a button never reach the dialog manager, and
// the close box asks the dialog, so the window layer decides each of them.
class Win32Host : public DrawingHost {
  public:
    // Stands in for GetOpenFileNameW / GetSaveFileNameW: gets what they would be
    // given, returns the choice.
    using ChooserHook =
        std::function<std::optional<ChooserAnswer>(const ChooserRequest&, const NativeChooser&)>;
    // Stands in for MessageBoxW, with the MB_* type it would be given; returns its ID*
    // answer.
    using MessageBoxHook = std::function<int(const MessageBoxRequest&, unsigned int type)>;
    // Stands in for the picture box, with the size in pixels its picture would show at.
    using PictureBoxHook = std::function<void(const PictureBoxRequest&, int width, int height)>;

    Win32Host();
    ~Win32Host() override;

    void SetChooserHook(ChooserHook hook) { chooserHook_ = std::move(hook); }
    void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }
    void SetPictureBoxHook(PictureBoxHook hook) { pictureBoxHook_ = std::move(hook); }

    // Shows the window as RunModal does, for callers that drive a dialog started with
    // Dialog::Create.
    void Show();
    // Handles the messages waiting, as the modal loop would, and returns.
    void ProcessMessages();

    // The dialog window; null before OpenWindow and after the dialog has ended.
    HWND__* window() const { return window_; }
    // The window of the template's control at `index`, or null.
    HWND__* controlAt(std::size_t index) const;
    // The tooltip control that shows the controls' tooltips.
    HWND__* toolTips() const { return toolTips_; }
    // The popup that shows a picture's hover picture while the pointer rests on it, while
    // it shows; null otherwise.
    HWND__* hoverView() const;

    // A modeless dialog from the in-memory template, run by our own message loop, so
    // that the keys reach the window layer before the dialog manager.
    WindowRect OpenWindow(Dialog& dialog) override;
    void RunModal(Dialog& dialog) override;
    void DialogEnded(int result) override;
    void WindowChanged(const Dialog& dialog) override;
    // MessageBoxW and the common file dialogs, unless a hook stands in.
    std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request) override;
    void ShowMessageBox(const MessageBoxRequest& request) override;
    bool AskYesNo(const MessageBoxRequest& request) override;
    SplitAnswer AskYesSplitNo(const MessageBoxRequest& request) override;
    // A box of the dialog's own with the picture at the desktop's scale and an OK button.
    void ShowPictureBox(const PictureBoxRequest& request) override;
    // The client rectangle: the dialog's rectangle holds the frame.
    WindowRect VisibleClientArea(const Dialog& dialog) const override;
    // The work area of the window's monitor.
    std::optional<WindowRect> AvailableArea() const override;

  protected:
    bool Draws(const Control& control) const override;
    void DrawEnabled(const Control& control) override;
    void DrawText(const Control& control) override;
    void DrawToolTip(const Control& control) override;
    // Check boxes never check themselves here: BM_SETCHECK.
    void DrawCheck(const Button& button) override;
    // An icon at `pixels`, from the resources, kept for the host's life.
    void DrawImage(const Button& button, int pixels) override;
    // Characters here, bytes in the model: the model cuts what is typed.
    void DrawLimit(const Edit& edit) override;
    void DrawRows(const ListBox& list, const ControlChange& change) override;
    // A bitmap of the control's size, the host's own until the next one or the window goes.
    void DrawPicture(const PictureControl& picture) override;
    void DrawGauge(const GaugeControl& gauge) override;
    void DrawFocus(const Control& control) override;
    void PostWork() override;
    int MeasureText(const Control& control) const override;
    void PlaceControl(const Control& control, const WindowRect& place) override;

  private:
    struct Procs;
    friend struct Procs;

    void DestroyWindow();
    // Gives the system's accessibility the controls' names.
    void NameControls();
    // The work area of the window's screen, in screen coordinates.
    tagRECT WorkArea() const;
    // Shows the request laid out for the screen; returns the ID* of the answer.
    int RunMessageBox(const MessageBoxRequest& asked);
    std::intptr_t OnMessage(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnControlCommand(int id, unsigned int code, HWND__* control);
    bool OnListMessage(int id, unsigned int message, std::uintptr_t wParam);
    // The pointer's rest and the focus on a picture control.
    void OnPictureMessage(std::size_t index, HWND__* window, unsigned int message);
    // Where the control's picture goes in its client area, in device pixels.
    WindowRect ShownPicture(const PictureControl& picture, HWND__* window) const;
    // Keys for the window layer; true when the message was handled here.
    bool PreTranslate(tagMSG& message);
    void ReportPosition();
    // The size the user dragged the frame to.
    void ReportSize();
    HICON__* Icon(IconId id, int size);
    HWND__* WindowOf(const Control& control) const;
    static std::wstring WindowText(HWND__* window);

    // Brings a list's selected row into sight once the event's changes are all in.
    void FollowSelection(std::size_t index);

    // Posted to the dialog window (WM_APP + 1): run the dialog's posted work.
    static constexpr unsigned int kRunPostedMessage = 0x8000 + 1;
    // Posted (WM_APP + 2) with a list's template index: bring its selection into sight.
    static constexpr unsigned int kFollowSelectionMessage = 0x8000 + 2;

    HWND__* window_ = nullptr;
    HWND__* toolTips_ = nullptr;
    std::vector<std::uint16_t> template_;
    // Template order.
    std::vector<HWND__*> controls_;
    std::map<std::pair<int, int>, HICON__*> icons_;
    // By template index; released after the controls that show them.
    std::map<std::size_t, BitmapPtr> bitmaps_;
    // By template index; gone before the window that owns them.
    std::map<std::size_t, HoverView> hoverViews_;
    // By template index; gone before the bars they paint.
    std::map<std::size_t, std::unique_ptr<GaugeBar>> gauges_;
    bool shown_ = false;
    bool followPending_ = false;
    // Alt with a key moved rows: its release must not open the window's menu.
    bool altMoved_ = false;
    // Hidden labels that name the fields to the system's accessibility, which reads a
    // field's name from the label before it.
    std::vector<HWND__*> labels_;
    ChooserHook chooserHook_;
    MessageBoxHook messageBoxHook_;
    PictureBoxHook pictureBoxHook_;
};

}  // namespace vantrel
