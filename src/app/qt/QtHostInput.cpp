// The Qt host's side of the user's input: the window's moves and sizes and which control a
// widget belongs to; the rest goes through the shared host core.

#include "app/qt/QtHost.h"

#include "app/qt/HostWindow.h"

namespace vantrel {

void QtHost::OnMoved() {
    if (window_ && window_->isVisible()) {
        const QRect rect = window_->geometry();
        UserMoved(rect.left(), rect.top());
    }
}

void QtHost::OnResized() {
    if (window_) {
        const QSize size = window_->size();
        UserResized(size.width(), size.height());
    }
}

void QtHost::SetSizeLimits(const Dialog& dialog, QSize minimum) {
    window_->setMinimumSize(minimum);
    window_->setMaximumSize(dialog.tmpl().sizable ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                                                  : minimum);
}

int QtHost::ControlIdOf(const QWidget* widget) const {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (const auto found = idOf_.find(at); found != idOf_.end()) {
            return found->second;
        }
    }
    return kIdStatic;
}

}  // namespace vantrel
