// The Qt host's side of the user's input: focus, keys, drops and the window's moves,
// each forwarded to the dialog.

#include "app/qt/QtHost.h"

#include <QApplication>

#include "app/qt/HostWindow.h"

namespace vantrel {

void QtHost::OnFocusChanged(QWidget* now) {
    if (!now || !window_ || now->window() != window_.get()) {
        return;
    }
    const int id = ControlIdOf(now);
    if (id == kIdStatic) {
        return;
    }
    Forward([id](Dialog& dialog) { dialog.UserFocus(id); });
    // The dialog keeps the focus off what the user cannot see.
    if (dialog_ && dialog_->focus() != id) {
        FocusChanged(dialog_->focus());
    }
}

bool QtHost::OnKey(DialogKey key) {
    bool used = false;
    keyInProgress_ = key;
    Forward([key, &used](Dialog& dialog) { used = dialog.UserKey(key); });
    keyInProgress_.reset();
    return used;
}

void QtHost::OnCloseRequested() {
    Forward([](Dialog& dialog) { dialog.UserRequestClose(); });
}

void QtHost::OnMoved() {
    if (gate_.applying > 0 || !dialog_ || !window_ || !window_->isVisible()) {
        return;
    }
    const QRect rect = window_->geometry();
    dialog_->UserMoveWindow(rect.left(), rect.top());
}

bool QtHost::OnDrop(int id, const std::vector<std::string>& paths) {
    bool taken = false;
    Forward([id, &paths, &taken](Dialog& dialog) { taken = dialog.UserDropFiles(id, paths); });
    return taken;
}

void QtHost::OnEnter() {
    Forward([](Dialog& dialog) { dialog.UserPressEnter(); });
}

void QtHost::OnEscape() {
    Forward([](Dialog& dialog) { dialog.UserPressEscape(); });
}

const Control* QtHost::ControlOf(const QWidget* widget) const {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto found = byWidget_.find(at); found != byWidget_.end()) {
            return found->second;
        }
    }
    return nullptr;
}

int QtHost::ControlIdOf(const QWidget* widget) const {
    const Control* control = ControlOf(widget);
    return control ? control->id() : kIdStatic;
}

}  // namespace vantrel
