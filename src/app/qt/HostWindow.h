#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QValidator>
#include <QWidget>

#include "window/Dialog.h"

class QKeyEvent;

namespace vantrel {

// The dialog's top-level window. It owns the control widgets as members so they
// are gone before QWidget's destructor would delete its children.
class HostWindow : public QWidget {
  public:
    struct Handlers {
        // The close box; true when the dialog takes the request, which keeps the window.
        std::function<bool()> close;
        std::function<void()> moved;
    };

    explicit HostWindow(Handlers handlers);
    ~HostWindow() override;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    std::vector<std::unique_ptr<QWidget>> controls;
    std::vector<std::unique_ptr<QValidator>> validators;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    Handlers handlers_;
};

// The dialog's key for a key press, if it is one of them.
std::optional<DialogKey> ToDialogKey(const QKeyEvent& event);

// Keeps Enter, Escape and the dialog's navigation keys for the dialog and refuses
// drops everywhere but on the file lists, whatever a widget would do with them by
// default.
class KeyAndDropFilter : public QObject {
  public:
    struct Handlers {
        std::function<void()> enter;
        std::function<void()> escape;
        // True when the dialog used the key; false leaves it to the widget.
        std::function<bool(DialogKey)> key;
    };

    explicit KeyAndDropFilter(Handlers handlers);

    void AllowDrops(const QObject* object) { dropTargets_.push_back(object); }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handlers handlers_;
    std::vector<const QObject*> dropTargets_;
};

}  // namespace vantrel
