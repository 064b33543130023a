#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QValidator>
#include <QWidget>

#include "window/DrawingHost.h"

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
        // The window became the active one.
        std::function<void()> activated;
        std::function<void()> resized;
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
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    Handlers handlers_;
};

// A Qt key event as the window layer reads keys.
KeyPress ToKeyPress(const QKeyEvent& event);

// Offers every key press to the dialog first and refuses drops everywhere but on the
// file lists, whatever a widget would do with them by default.
class KeyAndDropFilter : public QObject {
  public:
    // True when the dialog used the key; false leaves it to the widget.
    using KeyHandler = std::function<bool(const KeyPress&)>;

    explicit KeyAndDropFilter(KeyHandler onKey);

    void AllowDrops(const QObject* object) { dropTargets_.push_back(object); }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    KeyHandler onKey_;
    std::vector<const QObject*> dropTargets_;
};

}  // namespace vantrel
