/*
 * Draws an RGB picture at its own size, with an outline where one is due, and can show a second
 * picture in a floating window beside it. SetPicture copies both pictures, and painting reads only
 * the copies. A tooltip event brings the floating window up; leaving, pressing, hiding, a change
 * of the enabled state or a deactivated window takes it down. That window is another instance of
 * the same widget, made on first use and then kept. The dialog at the end puts one such widget
 * above an OK button.
 */
#include "app/qt/PictureWidget.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "app/qt/QtText.h"

namespace vantrel {

namespace {

// How much darker than the window's face the outline is, as Qt's own style draws fields.
constexpr int kOutlineDarkness = 140;

// A one-pixel outline just outside `inside`, filled rather than stroked, so every scale
// keeps a whole device pixel of it.
void Outline(QPainter& painter, const QRect& inside, const QColor& colour) {
    // The ring lies outside the picture: one of 10 x 10 gets a ring of 12 x 12, which needs a free
    // pixel on each side to show whole.
    const QRect r = inside.adjusted(-1, -1, 1, 1);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

QRect ToQRect(const WindowRect& rect) {
    return QRect(rect.left, rect.top, rect.width, rect.height);
}

WindowRect FromQRect(const QRect& rect) {
    return WindowRect{rect.left(), rect.top(), rect.width(), rect.height()};
}

}  // namespace

// The row length is passed because the rows are packed: a width of 5 takes 15 bytes, where QImage
// by itself would expect rows padded to 16. An empty picture gives a null image, which the widget
// tests for.
QImage ToQImage(const RgbPicture& picture) {
    if (picture.empty()) {
        return {};
    }
    // Copied: the control's buffer changes with the next picture.
    return QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
                  QImage::Format_RGB888)
        .copy();
}

PictureWidget::PictureWidget(QWidget* parent, bool framed, std::function<void()> clicked)
    : QFrame(parent), framed_(framed), clicked_(std::move(clicked)) {
    // QFrame draws nothing of its own; paintEvent draws the outline.
    setFrameStyle(QFrame::NoFrame);
}

PictureWidget::~PictureWidget() {
    // The view is also a child of this widget. Deleted here, it leaves the child list, so
    // QWidget's destructor does not delete it again.
    hoverView_.reset();
}

void PictureWidget::SetPicture(const RgbPicture& picture, const RgbPicture& hoverPicture) {
    image_ = ToQImage(picture);
    hoverImage_ = ToQImage(hoverPicture);
    // A view already on screen follows the new picture at once, in size and place too, or goes
    // when there is none.
    if (hoverView_ && hoverView_->isVisible()) {
        if (hoverImage_.isNull()) {
            HideHoverView();
        } else {
            ShowHoverView();
        }
    }
    update();
}

QRect PictureWidget::PictureRect() const {
    if (image_.isNull()) {
        return {};
    }
    // At the right, where the fields above end, and halfway down.
    QRect place(QPoint(0, 0), image_.size());
    place.moveCenter(rect().center());
    // A framed widget keeps one pixel free for the outline: 100 wide with a picture of 40, the
    // picture covers 59 to 98 and the outline takes 99. A picture wider than the widget stays
    // centred, cut at both ends.
    place.moveRight(std::max(rect().right() - (framed_ ? 1 : 0), place.right()));
    return place;
}

PictureWidget* PictureWidget::hoverView() const {
    return hoverView_ && hoverView_->isVisible() ? hoverView_.get() : nullptr;
}

bool PictureWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            // Qt sends it once the pointer has rested on the widget for a while.
            if (!hoverImage_.isNull() && isEnabled()) {
                ShowHoverView();
                return true;
            }
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::EnabledChange:
        case QEvent::WindowDeactivate:
            HideHoverView();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
    }
    // Events that only hide the view or repaint still get their usual handling here.
    return QFrame::event(event);
}

void PictureWidget::ShowHoverView() {
    if (!hoverView_) {
        hoverView_ = std::make_unique<PictureWidget>(this, true, std::function<void()>{});
        // A window of its own that neither takes the focus nor the pointer, so the
        // pointer stays on this widget underneath.
        hoverView_->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint |
                                   Qt::WindowTransparentForInput);
        hoverView_->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // Set directly, as the image is already converted; SetPicture would take an RgbPicture.
    hoverView_->image_ = hoverImage_;
    // One pixel on each side for the outline: a picture of 160 x 120 gets a window of 162 x 122.
    const QSize size = hoverImage_.size() + QSize(2, 2);
    hoverView_->setFixedSize(size);
    // Windows are placed in global coordinates. QWidget::size() is spelled out because the local
    // `size` hides it.
    const QRect global(mapToGlobal(QPoint(0, 0)), QWidget::size());
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : global;
    hoverView_->setGeometry(ToQRect(
        PlaceBeside(FromQRect(global), WindowSize{size.width(), size.height()}, FromQRect(area))));
    hoverView_->update();
    hoverView_->show();
}

// Hidden, not deleted, so the next rest of the pointer reuses it; does nothing before the first.
void PictureWidget::HideHoverView() {
    if (hoverView_) {
        hoverView_->hide();
    }
}

void PictureWidget::paintEvent(QPaintEvent*) {
    // Whatever is beneath shows round the picture, as round a label.
    QPainter painter(this);
    const QRect place = PictureRect();
    if (place.isEmpty()) {
        return;
    }
    // The focus mark is two rings thick and replaces the plain outline; a widget without a frame
    // gets it too.
    if (hasFocus()) {
        Outline(painter, place, palette().color(QPalette::Highlight));
        Outline(painter, place.adjusted(-1, -1, 1, 1), palette().color(QPalette::Highlight));
    } else if (framed_) {
        Outline(painter, place,
                isWindow() ? palette().color(QPalette::Shadow)
                           : palette().color(QPalette::Window).darker(kOutlineDarkness));
    }
    // Scaled once to the device's pixels, each pixel a sharp block.
    const qreal ratio = devicePixelRatioF();
    QImage scaled =
        image_.scaled(place.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Without the ratio the enlarged image would be drawn too big: at 1.5 a picture of 100 x 50
    // becomes 150 x 75 device pixels, which must still cover 100 x 50 logical ones.
    scaled.setDevicePixelRatio(ratio);
    painter.drawImage(place.topLeft(), scaled);
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Letting go of the button outside the widget cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked_) {
        clicked_();
    }
}

PictureBox::PictureBox(QWidget* parent, const PictureBoxRequest& request)
    : QDialog(parent),
      layout_(std::make_unique<QVBoxLayout>(this)),
      picture_(std::make_unique<PictureWidget>(this, false, std::function<void()>{})),
      buttons_(std::make_unique<QDialogButtonBox>(QDialogButtonBox::Ok, this)) {
    setWindowTitle(FromUtf8(request.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The dialog keeps to its layout's size hint, so the picture and the button decide how big it
    // is.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    picture_->SetPicture(request.picture);
    // The widget gives no size hint for its picture, so the layout must be told its size.
    picture_->setFixedSize(request.picture.width, request.picture.height);
    layout_->addWidget(picture_.get(), 0, Qt::AlignHCenter);
    buttons_->setCenterButtons(true);
    QObject::connect(buttons_.get(), &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout_->addWidget(buttons_.get());
}

PictureBox::~PictureBox() {
    // The layout goes last, once the widgets it arranges are gone.
    buttons_.reset();
    picture_.reset();
    layout_.reset();
}

}  // namespace vantrel
