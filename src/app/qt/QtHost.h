#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFont>
#include <QMetaObject>

#include "window/DepthScope.h"
#include "window/Dialog.h"
#include "window/DialogHost.h"
#include "window/InputGate.h"

class QEventLoop;
class QFileDialog;
class QStyle;
class QWidget;

namespace vantrel {

class HostWindow;
class KeyAndDropFilter;

// Draws a Dialog with Qt Widgets and brings the user's input to it. The window only
// mirrors the model: every change comes in through ControlChanged and friends, and
// every click, key or drop goes out through the Dialog's User* calls.
class QtHost : public DialogHost {
  public:
    // Stands in for QFileDialog::exec: gets the configured dialog, returns the choice.
    using ChooserHook =
        std::function<std::optional<ChooserAnswer>(const ChooserRequest&, QFileDialog&)>;
    // Stands in for QMessageBox::exec; returning means "OK".
    using MessageBoxHook = std::function<void(const MessageBoxRequest&)>;
    // Stands in for the Yes/No QMessageBox::exec; returns the answer, true for "Yes".
    using QuestionHook = std::function<bool(const MessageBoxRequest&)>;

    QtHost();
    ~QtHost() override;
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;

    void SetChooserHook(ChooserHook hook) { chooserHook_ = std::move(hook); }
    void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }
    void SetQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }

    // Shows the window as RunModal does, centred at its current size the first time,
    // for callers that drive a dialog started with Dialog::Create.
    void Show();

    // The top-level window; null before OpenWindow.
    QWidget* window() const;
    // The widget drawn for the template's control at `index`, or null.
    QWidget* widgetAt(std::size_t index) const;
    // The widget of the control with this ID, or null.
    QWidget* widget(int id) const;
    const QFont& dialogFont() const { return font_; }
    BaseUnits baseUnits() const override { return units_; }
    // The work area of the window's screen, less the window manager's frame.
    std::optional<WindowRect> AvailableArea() const override;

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
    void DestroyWindow();
    void BuildControl(const Control& control);
    void Connect(const Control& control, QWidget& widget);
    void ApplyWindow(const Dialog& dialog);
    void ApplyAll(const Control& control);
    void ApplyText(const Control& control, QWidget& widget);
    void ApplyCheck(const Control& control, QWidget& widget);
    void ApplyImage(const Control& control, QWidget& widget);
    void ApplyLimit(const Control& control, QWidget& widget);
    void ApplyRows(const Control& control, QWidget& widget, const ControlChange& change);
    void ApplyToolTip(const Control& control, QWidget& widget);
    // Shows exactly the controls the dialog says the user can see.
    void ApplyVisibility();
    void SyncSelection(const ListBox& list, QWidget& widget);
    void ResyncButtons(int id);

    // Runs `action` on the dialog when the input came from the user, not from our
    // own drawing, and the dialog still takes input.
    template <typename Action>
    void Forward(Action&& action);
    void OnFocusChanged(QWidget* now);
    void OnCloseRequested();
    void OnMoved();
    bool OnDrop(int id, const std::vector<std::string>& paths);
    void OnEnter();
    void OnEscape();
    bool OnKey(DialogKey key);
    int ControlIdOf(const QWidget* widget) const;
    const Control* ControlOf(const QWidget* widget) const;

    Dialog* dialog_ = nullptr;
    // Outlives the window, whose check boxes and radio buttons draw with it.
    std::unique_ptr<QStyle> style_;
    std::unique_ptr<HostWindow> window_;
    std::unique_ptr<KeyAndDropFilter> filter_;
    // Template order; owned by the window.
    std::vector<QWidget*> widgets_;
    std::unordered_map<const Control*, QWidget*> byControl_;
    std::unordered_map<const QWidget*, const Control*> byWidget_;
    QMetaObject::Connection focusConnection_;
    QFont font_;
    BaseUnits units_;
    InputGate gate_;
    // Set while the dialog answers a key, so focus it hands out shows as keyboard focus.
    std::optional<DialogKey> keyInProgress_;
    bool shown_ = false;
    QEventLoop* loop_ = nullptr;
    ChooserHook chooserHook_;
    MessageBoxHook messageBoxHook_;
    QuestionHook questionHook_;
};

template <typename Action>
void QtHost::Forward(Action&& action) {
    gate_.Forward(dialog_, std::forward<Action>(action), [this] { PostedWork(); });
}

}  // namespace vantrel
