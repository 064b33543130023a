#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFont>
#include <QMetaObject>

#include "window/Dialog.h"
#include "window/DrawingHost.h"

class QDialog;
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
class QtHost : public DrawingHost {
  public:
    // Stands in for QFileDialog::exec: gets the configured dialog, returns the choice.
    using ChooserHook =
        std::function<std::optional<ChooserAnswer>(const ChooserRequest&, QFileDialog&)>;
    // Stands in for QMessageBox::exec; returning means "OK".
    using MessageBoxHook = std::function<void(const MessageBoxRequest&)>;
    // Stands in for the Yes/No QMessageBox::exec; returns the answer, true for "Yes".
    using QuestionHook = std::function<bool(const MessageBoxRequest&)>;
    // Stands in for the Yes/Split/No box.
    using SplitHook = std::function<SplitAnswer(const MessageBoxRequest&)>;
    // Stands in for the picture box's exec: gets the box, built and placed.
    using PictureBoxHook = std::function<void(const PictureBoxRequest&, QDialog&)>;

    QtHost();
    ~QtHost() override;

    void SetChooserHook(ChooserHook hook) { chooserHook_ = std::move(hook); }
    void SetMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }
    void SetQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }
    void SetSplitHook(SplitHook hook) { splitHook_ = std::move(hook); }
    void SetPictureBoxHook(PictureBoxHook hook) { pictureBoxHook_ = std::move(hook); }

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
    // The work area of the window's screen, less the window manager's frame.
    std::optional<WindowRect> AvailableArea() const override;

    // Qt's own boxes and file dialog, unless a hook stands in.
    void ShowMessageBox(const MessageBoxRequest& request) override;
    bool AskYesNo(const MessageBoxRequest& request) override;
    SplitAnswer AskYesSplitNo(const MessageBoxRequest& request) override;
    // A box with the picture, each of its pixels as many as the desktop's scale makes
    // of one, and an OK button.
    void ShowPictureBox(const PictureBoxRequest& request) override;
    std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request) override;
    // A top-level widget with a child widget for each control, and a local event loop.
    WindowRect OpenWindow(Dialog& dialog) override;
    void WindowChanged(const Dialog& dialog) override;
    void RunModal(Dialog& dialog) override;
    void DialogEnded(int result) override;

  protected:
    // Widgets in Qt: a row change and its scrolling, a check without its signal.
    void DrawRows(const ListBox& list, const ControlChange& change) override;
    void DrawPicture(const PictureControl& picture) override;
    void DrawGauge(const GaugeControl& gauge) override;
    void DrawCheck(const Button& button) override;
    void DrawText(const Control& control) override;
    void DrawLimit(const Edit& edit) override;
    void DrawImage(const Button& button, int pixels) override;
    bool Draws(const Control& control) const override;
    void DrawFocus(const Control& control) override;
    void DrawToolTip(const Control& control) override;
    void DrawEnabled(const Control& control) override;
    void PostWork() override;
    int MeasureText(const Control& control) const override;
    void PlaceControl(const Control& control, const WindowRect& place) override;

  private:
    void DestroyWindow();
    // A box's text laid out for the screen the window is on.
    MessageBoxRequest LaidOut(const MessageBoxRequest& request) const;
    void BuildControl(const Control& control);
    // A static as tall as the line of its text, wherever it stands.
    void FitHeight(const Control& control);
    void Connect(const Control& control, QWidget& widget);
    QWidget* WidgetOf(const Control& control) const;
    // Shows exactly the controls the dialog says the user can see.
    void ApplyVisibility();
    // A box of the host's no larger than the work area, frame and all, and centred in it.
    void FitOnScreen(QWidget& box) const;

    // The smallest size the user may give the window, and no largest for a window
    // that grows.
    void SetSizeLimits(const Dialog& dialog, QSize minimum);
    void OnMoved();
    void OnResized();
    int ControlIdOf(const QWidget* widget) const;

    // Outlives the window, whose check boxes and radio buttons draw with it.
    std::unique_ptr<QStyle> style_;
    std::unique_ptr<HostWindow> window_;
    std::unique_ptr<KeyAndDropFilter> filter_;
    // Template order; owned by the window.
    std::vector<QWidget*> widgets_;
    std::unordered_map<const QWidget*, int> idOf_;
    QMetaObject::Connection focusConnection_;
    QFont font_;
    bool shown_ = false;
    QEventLoop* loop_ = nullptr;
    ChooserHook chooserHook_;
    MessageBoxHook messageBoxHook_;
    QuestionHook questionHook_;
    SplitHook splitHook_;
    PictureBoxHook pictureBoxHook_;
};

}  // namespace vantrel
