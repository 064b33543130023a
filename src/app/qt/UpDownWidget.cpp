/*
 * Covers a control with two arrow buttons and passes their clicks to one handler as steps. The
 * buttons split the height between them on a resize, and a mouse-transparent child lies over both
 * to paint the focus cue. That child has no focus of its own: it reads the owner's, so the owner
 * repaints it when focus comes or goes.
 */
#include "app/qt/UpDownWidget.h"

#include <QPainter>
#include <QResizeEvent>

#include "app/qt/ControlWidgets.h"

namespace vantrel {

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent), up_(this), down_(this), cue_(*this) {
    // The dialog hands out the focus; a click on an arrow must not take it.
    setFocusPolicy(Qt::NoFocus);
    for (QToolButton* button : {&up_, &down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down keeps sending clicked, so it keeps stepping.
        button->setAutoRepeat(true);
        button->setAutoRaise(false);
    }
    up_.setArrowType(Qt::UpArrow);
    down_.setArrowType(Qt::DownArrow);
    connect(&up_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(&down_, &QToolButton::clicked, this, [this] { Step(+1); });
}

void UpDownWidget::SetNames(const QString& up, const QString& down) {
    up_.setAccessibleName(up);
    down_.setAccessibleName(down);
}

void UpDownWidget::resizeEvent(QResizeEvent* event) {
    const int width = event->size().width();
    const int height = event->size().height();
    // An odd height gives its spare pixel to the lower arrow: 25 becomes 12 and 13.
    const int upper = height / 2;
    up_.setGeometry(0, 0, width, upper);
    down_.setGeometry(0, upper, width, height - upper);
    up_.setIconSize(QSize(width - 4, upper - 2));
    down_.setIconSize(QSize(width - 4, height - upper - 2));
    cue_.setGeometry(rect());
    cue_.raise();
}

void UpDownWidget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    cue_.update();
}

void UpDownWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    cue_.update();
}

UpDownWidget::FocusCue::FocusCue(UpDownWidget& owner) : QWidget(&owner), owner_(owner) {
    // The cue lies over both arrows; without this it would take their clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void UpDownWidget::FocusCue::paintEvent(QPaintEvent*) {
    if (!owner_.hasFocus()) {
        return;
    }
    QPainter painter(this);
    // Inside the arrows' own bevel.
    const int inset = std::max(2, height() / 8);
    // A height of 40 insets the cue by 5; below 24 it stays at 2.
    PaintFocusCue(painter, rect().adjusted(inset, inset, -inset, -inset),
                  owner_.palette().color(QPalette::ButtonText));
}

void UpDownWidget::Step(int step) {
    if (onStep_) {
        onStep_(step);
    }
}

}  // namespace vantrel
