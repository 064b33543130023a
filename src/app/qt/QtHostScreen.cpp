// The Qt host's window on its screen: which controls show, and where the window
// may stand.

#include "app/qt/QtHost.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/qt/HostWindow.h"

namespace vantrel {

void QtHost::ApplyVisibility() {
    if (!dialog()) {
        return;
    }
    for (const auto& control : dialog()->controls()) {
        if (QWidget* shown = WidgetOf(*control)) {
            shown->setVisible(dialog()->IsControlVisible(*control));
        }
    }
}

void QtHost::FitOnScreen(QWidget& box) const {
    QRect area;
    if (const std::optional<WindowRect> available = AvailableArea()) {
        area = QRect(available->left, available->top, available->width, available->height);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // The box's own size as it would open, shrunk to the area but not below what its
    // layout needs; a frame like the window's is left out of the area already.
    const QSize size = box.sizeHint().boundedTo(area.size()).expandedTo(box.minimumSizeHint());
    QRect place(QPoint(0, 0), size);
    place.moveCenter(area.center());
    box.setGeometry(place);
}

std::optional<WindowRect> QtHost::AvailableArea() const {
    if (!window_) {
        return std::nullopt;
    }
    const QScreen* screen = window_->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return std::nullopt;
    }
    // The dialog's rectangle is the client area; the frame must fit on screen too.
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    const QRect area = screen->availableGeometry().adjusted(
        client.left() - frame.left(), client.top() - frame.top(), client.right() - frame.right(),
        client.bottom() - frame.bottom());
    return WindowRect{area.left(), area.top(), area.width(), area.height()};
}

}  // namespace vantrel
