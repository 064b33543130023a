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

KeyAndDropFilter::KeyAndDropFilter(std::function<void()> onEnter, std::function<void()> onEscape)
    : onEnter_(std::move(onEnter)), onEscape_(std::move(onEscape)) {}

bool KeyAndDropFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onEnter_();
                return true;
            }
            if (key == Qt::Key_Escape) {
                onEscape_();
                return true;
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
