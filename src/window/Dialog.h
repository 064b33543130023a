#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/Chooser.h"
#include "window/Controls.h"
#include "window/DepthScope.h"
#include "window/DialogHost.h"
#include "window/DialogTemplate.h"

namespace vantrel {

// Commands every dialog knows: Enter with no push button focused, and Escape.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// Routes that belong to the dialog rather than one control, such as dropped files.
inline constexpr int kDialogItself = 0;

// Notices a control sends to its dialog.
enum class Notice {
    kClicked,
    kSelectionChanged,
    kDoubleClicked,
    kKillFocus,
    kDeltaPos,  // up-down about to move; the handler may refuse
    kDropFiles,
};

// Keys the dialog itself answers, as the platform's dialogs do: Tab and Shift+Tab
// walk the tab stops, stopping once in each radio group on its checked button; the
// arrow keys move within a group (from a control with the group flag to the next
// one), checking an automatic radio button they land on; Space clicks the focused
// button. Enter and Escape are the dialog's wherever the focus is. The move keys on a
// list step the up-down that moves its rows, as a click on it would, and Delete on a
// list presses the button that removes its row.
enum class DialogKey {
    kTab,
    kShiftTab,
    kLeft,
    kRight,
    kUp,
    kDown,
    kSpace,
    kEnter,
    kEscape,
    kMoveUp,
    kMoveDown,
    kDelete,
};

// The files of one drop, as the platform hands them over.
class DroppedFiles {
  public:
    explicit DroppedFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    std::size_t Count() const { return paths_.size(); }
    const std::string& Path(std::size_t index) const { return paths_.at(index); }

  private:
    std::vector<std::string> paths_;
};

// One entry of a dialog's routing table: a notice from a control to a handler.
struct Route {
    using Plain = std::function<void()>;
    using Delta = std::function<bool(int step)>;  // true refuses the move
    using Drop = std::function<void(const DroppedFiles&)>;

    Notice notice;
    int id;
    Plain plain;
    Delta delta;
    Drop drop;

    static Route On(Notice notice, int id, Plain handler) {
        return Route{notice, id, std::move(handler), {}, {}};
    }
    static Route OnDelta(int id, Delta handler) {
        return Route{Notice::kDeltaPos, id, {}, std::move(handler), {}};
    }
    static Route OnDrop(int id, Drop handler) {
        return Route{Notice::kDropFiles, id, {}, {}, std::move(handler)};
    }
};

// A modal dialog built from a template, with its controls, routing table and
// the ways it ends. User input comes in through the User* calls, from a host.
class Dialog : private ControlObserver {
  public:
    explicit Dialog(DialogTemplate tmpl, std::string applicationName);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Attaches to the host, runs OnInitDialog and returns; the host drives the rest.
    void Create(DialogHost& host);
    // Runs until the dialog ends and returns its result.
    int DoModal(DialogHost& host);

    const DialogTemplate& tmpl() const { return tmpl_; }
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* GetDlgItem(int id) const;
    template <typename T>
    T& Item(int id) const {
        return dynamic_cast<T&>(*GetDlgItem(id));
    }

    const std::string& caption() const { return caption_; }
    IconId icon() const { return icon_; }
    WindowRect GetWindowRect() const { return rect_; }
    // How much larger than its own size the user made the window, in pixels.
    WindowSize growth() const { return growth_; }
    // The smallest the user may make the window: its own size, which the dialog sets.
    WindowSize MinimumWindowSize() const;
    // Where the control stands in the client area of the window as it is now.
    WindowRect ControlPlace(const Control& control) const;
    int focus() const { return focus_; }
    bool ended() const { return result_.has_value(); }
    std::optional<int> result() const { return result_; }
    const std::string& applicationName() const { return applicationName_; }
    // The radio buttons that checking `id` unchecks, itself included.
    std::vector<int> RadioGroup(int id) const;
    // Whether any part of the control lies in the client area the user sees. The
    // host shows exactly these.
    bool IsControlVisible(int id) const;
    bool IsControlVisible(const Control& control) const;
    // Whether the user can move the focus to the control: one that takes the
    // focus, enabled and visible.
    bool CanTakeFocus(int id) const;

    // What a user does; each is ignored once the dialog has ended.
    void UserClick(int id);
    void UserSelectRow(int id, int row);
    void UserDoubleClick(int id, int row);
    void UserType(int id, std::string_view text);
    void UserFocus(int id);
    void UserPressEnter();
    void UserPressEscape();
    void UserUpDown(int id, int step);
    // A key pressed while the dialog has the focus. True when the dialog used it
    // (or refused it for a control the user cannot see); false when the focused
    // control takes the key itself, as a list, an edit or an up-down does.
    bool UserKey(DialogKey key);
    // False when the control does not take dropped files.
    bool UserDropFiles(int id, std::vector<std::string> paths);
    void UserRequestClose();
    // The window became the active one again, as after the user worked elsewhere.
    void UserActivate();
    // The window now stands elsewhere on screen (dragged, or placed by the window
    // manager); the size stays the model's own.
    void UserMoveWindow(int left, int top);
    // The user gave the window this size. Growth beyond the dialog's own size is kept
    // (every control takes its place for it); a size below it, or any other size of a
    // window that does not grow, is refused and the window told its size again.
    void UserResizeWindow(int width, int height);
    void RunPosted();

  protected:
    virtual bool OnInitDialog() { return true; }
    // Every command; the default routes it and ends the dialog on kIdOk or kIdCancel.
    virtual bool OnCommand(int id, Notice notice);
    // A close request; the default ends the dialog without saving anything.
    virtual void OnClose() { EndDialog(kIdCancel); }
    // The window became active; files the dialog shows may have changed meanwhile.
    virtual void OnActivate() {}

    void SetRoutes(std::vector<Route> routes);
    // The up-down whose steps move the rows of a list; the list's move keys step it.
    void SetRowMover(int listId, int upDownId);
    // The push button that removes the selected row of a list; Delete on the list presses it.
    void SetRowRemover(int listId, int buttonId);

    void SetCaption(std::string caption);
    void SetIcon(IconId icon);
    // A focused control that the new rectangle hides gives the focus to the first
    // tab stop the user can see.
    void MoveWindow(const WindowRect& rect);
    // `rect` moved left as far as needed, but not past the left of the screen's
    // work area, so that its right edge stays on screen.
    WindowRect KeepOnScreen(WindowRect rect) const;
    // KeepOnScreen for a window the dialog widens, which first gives up as much of what
    // the user grew it by as it takes to fit the work area's width.
    WindowRect FitOnScreen(WindowRect rect);
    int ScaleReferencePixels(int pixels) const;
    // How much the user grew the window, in dialog units, and the same growth given back,
    // as far as the screen's work area allows with `keepFree` pixels to spare (for a
    // later widening): for a size kept between runs.
    WindowSize GrowthInDialogUnits() const;
    void GrowWindow(WindowSize dialogUnits, WindowSize keepFree = {});
    void SetFocus(int id);
    void EndDialog(int result);
    void PostClose();
    // One OK button; an empty caption means the application's name.
    void ShowMessage(std::string text, const std::string& caption = {},
                     MessageBoxIcon icon = MessageBoxIcon::kNone);
    // A box with a list below its text; an empty caption means the application's name.
    void ShowMessage(MessageBoxRequest request);
    // "Yes" and "No", "No" the default; true for "Yes". Without a host, "No".
    bool AskYesNo(std::string text, const std::string& caption = {},
                  MessageBoxIcon icon = MessageBoxIcon::kWarning);
    // "Yes", "Split" and "No", "No" the default. Without a host, "No".
    SplitAnswer AskYesSplitNo(std::string text, const std::string& caption = {},
                              MessageBoxIcon icon = MessageBoxIcon::kWarning);
    // A box with the picture at its own size and an OK button.
    void ShowPicture(RgbPicture picture, const std::string& caption = {});
    bool ChooseFileToOpen(ChooserRecord& record);
    bool ChooseFileToSave(ChooserRecord& record);

  private:
    void ControlChanged(const Control& control, const ControlChange& change) override;
    const Route* FindRoute(Notice notice, int id) const;
    // Runs one event; work it posts waits until the outermost event is done.
    template <typename Work>
    void HandleEvent(Work&& work);
    void EventDone();
    bool Accepts(int id) const;
    std::size_t IndexOf(int id) const;
    // Tab order: the next (or previous) tab stop or radio group after `from`.
    int NextTabStop(std::size_t from, bool backwards) const;
    bool IsTabStop(std::size_t index) const;
    // Within the group of `from`, the next (or previous) control the user can focus.
    int NextInGroup(std::size_t from, bool backwards) const;
    void CheckRadio(int id);
    void FocusFirstVisibleTabStop();

    DialogTemplate tmpl_;
    std::string applicationName_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<int, Control*> byId_;
    std::vector<Route> routes_;
    std::map<int, int> rowMovers_;    // list -> up-down
    std::map<int, int> rowRemovers_;  // list -> push button
    DialogHost* host_ = nullptr;
    std::string caption_;
    IconId icon_ = IconId::kNone;
    WindowRect rect_;
    WindowSize growth_;
    int focus_ = 0;
    std::optional<int> result_;
    std::deque<std::function<void()>> posted_;
    int depth_ = 0;
};

template <typename Work>
void Dialog::HandleEvent(Work&& work) {
    {
        DepthScope scope(depth_);
        work();
    }
    EventDone();
}

}  // namespace vantrel
