#pragma once

#include <functional>

#include <QToolButton>
#include <QWidget>

namespace vantrel {

// Two stacked arrows that only report: the upper one steps -1, the lower +1. The
// dialog decides what a step means, so nothing here keeps or shows a position.
class UpDownWidget : public QWidget {
  public:
    explicit UpDownWidget(QWidget* parent);

    // Called with -1 or +1 for every click or repeat; the window layer takes the keys.
    void SetStepHandler(std::function<void(int)> handler) { onStep_ = std::move(handler); }
    // What a screen reader calls the arrows.
    void SetNames(const QString& up, const QString& down);
    QToolButton& upButton() { return up_; }
    QToolButton& downButton() { return down_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // Shows the keyboard focus above the arrows, which cover the whole control.
    class FocusCue : public QWidget {
      public:
        explicit FocusCue(UpDownWidget& owner);

      protected:
        void paintEvent(QPaintEvent* event) override;

      private:
        UpDownWidget& owner_;
    };

    void Step(int step);

    // Members, so they go before QWidget's own destructor would delete them.
    QToolButton up_;
    QToolButton down_;
    FocusCue cue_;
    std::function<void(int)> onStep_;
};

}  // namespace vantrel
