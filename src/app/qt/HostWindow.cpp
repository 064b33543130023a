#include "app/qt/HostWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>

namespace vantrel {

HostWindow::HostWindow(Handlers handlers) : handlers_(std::move(handlers)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAcceptDrops(false);
}

HostWindow::~HostWindow() {
    // Children first, in reverse, while the window is still whole.
    while (!controls.empty()) {
        controls.pop_back();
    }
}

void HostWindow::closeEvent(QCloseEvent* event) {
    if (handlers_.close && handlers_.close()) {
        event->ignore();
    } else {
        event->accept();
    }
}

void HostWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (handlers_.moved) {
        handlers_.moved();
    }
}

std::optional<DialogKey> ToDialogKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    switch (event.key()) {
        case Qt::Key_Tab:
            if (plain) {
                return DialogKey::kTab;
            }
            if (modifiers == Qt::ShiftModifier) {
                return DialogKey::kShiftTab;
            }
            break;
        case Qt::Key_Backtab:
            if (plain || modifiers == Qt::ShiftModifier) {
                return DialogKey::kShiftTab;
            }
            break;
        case Qt::Key_Left:
            return plain ? std::optional(DialogKey::kLeft) : std::nullopt;
        case Qt::Key_Right:
            return plain ? std::optional(DialogKey::kRight) : std::nullopt;
        case Qt::Key_Up:
            return plain ? std::optional(DialogKey::kUp) : std::nullopt;
        case Qt::Key_Down:
            return plain ? std::optional(DialogKey::kDown) : std::nullopt;
        case Qt::Key_Space:
            return plain ? std::optional(DialogKey::kSpace) : std::nullopt;
        default:
            break;
    }
    return std::nullopt;
}

KeyAndDropFilter::KeyAndDropFilter(Handlers handlers) : handlers_(std::move(handlers)) {}

bool KeyAndDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto& press = *static_cast<QKeyEvent*>(event);
            const int key = press.key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                handlers_.enter();
                return true;
            }
            if (key == Qt::Key_Escape) {
                handlers_.escape();
                return true;
            }
            if (const auto navigation = ToDialogKey(press)) {
                // Auto-repeat counts: holding an arrow walks on, as on the platform.
                if (handlers_.key(*navigation)) {
                    return true;
                }
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (std::find(dropTargets_.begin(), dropTargets_.end(), watched) ==
                dropTargets_.end()) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vantrel
