#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QValidator>
#include <QWidget>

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

// Keeps Enter and Escape for the dialog and refuses drops everywhere but on the
// file lists, whatever a widget would do with them by default.
class KeyAndDropFilter : public QObject {
  public:
    KeyAndDropFilter(std::function<void()> onEnter, std::function<void()> onEscape);

    void AllowDrops(const QObject* object) { dropTargets_.push_back(object); }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<void()> onEnter_;
    std::function<void()> onEscape_;
    std::vector<const QObject*> dropTargets_;
};

}  // namespace vantrel
