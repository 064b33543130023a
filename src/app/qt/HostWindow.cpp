/*
 * Passes a top-level window's close, move, activation and resize events to optional callbacks, and
 * turns Qt's key events into the window layer's KeyPress. The callbacks run after QWidget has
 * handled the event, except on closing, where the callback's answer decides whether the window
 * goes. The event filter offers a key press to its own callback before the watched widget sees it,
 * and swallows the press when the callback used it. It also keeps drags and drops from objects not
 * registered for them.
 */
#include "app/qt/HostWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>

namespace vantrel {

HostWindow::HostWindow(Handlers handlers) : handlers_(std::move(handlers)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(false);
}

HostWindow::~HostWindow() {
    // Children first, in reverse, while the window is still whole.
    while (!controls.empty()) {
        // One by one, since a vector promises no order when it destroys its elements. The
        // validators, a member, go after this body and so outlast the controls.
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

void HostWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange comes on losing the activation too; isActiveWindow() leaves only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && handlers_.activated) {
        handlers_.activated();
    }
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (handlers_.resized) {
        handlers_.resized();
    }
}

KeyPress ToKeyPress(const QKeyEvent& event) {
    using Key = KeyPress::Key;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    KeyPress press;
    press.shift = (modifiers & Qt::ShiftModifier) != 0;
    press.ctrl = (modifiers & Qt::ControlModifier) != 0;
    press.alt = (modifiers & Qt::AltModifier) != 0;
    if (modifiers & Qt::MetaModifier) {
        return KeyPress{};  // the desktop's, not the dialog's
    }
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            press.key = Key::kEnter;
            break;
        case Qt::Key_Escape:
            press.key = Key::kEscape;
            break;
        case Qt::Key_Backtab:  // Qt's name for Shift+Tab
            press.key = Key::kTab;
            // Set outright, so the key reads as Shift+Tab even when the event reports no shift.
            press.shift = true;
            break;
        case Qt::Key_Tab:
            press.key = Key::kTab;
            break;
        case Qt::Key_Left:
            press.key = Key::kLeft;
            break;
        case Qt::Key_Right:
            press.key = Key::kRight;
            break;
        case Qt::Key_Up:
            press.key = Key::kUp;
            break;
        case Qt::Key_Down:
            press.key = Key::kDown;
            break;
        case Qt::Key_Space:
            press.key = Key::kSpace;
            break;
        case Qt::Key_Delete:
            press.key = Key::kDelete;
            break;
        // Other keys keep KeyPress's default key, with the modifiers filled in.
        default:
            break;
    }
    return press;
}

// The handler must not be empty: eventFilter calls it without a check.
KeyAndDropFilter::KeyAndDropFilter(KeyHandler onKey) : onKey_(std::move(onKey)) {}

bool KeyAndDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Auto-repeat counts: holding an arrow walks on, as on the platform.
            if (onKey_(ToKeyPress(*static_cast<QKeyEvent*>(event)))) {
                return true;
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (std::find(dropTargets_.begin(), dropTargets_.end(), watched) ==
                dropTargets_.end()) {
                // Ignored tells Qt the drop is refused; returning true keeps the widget from
                // accepting it after all.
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
