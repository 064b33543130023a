#include "app/qt/PictureWidget.h"

#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/qt/QtText.h"

namespace vantrel {

namespace {

// How much darker than the window's face the outline is, as Qt's own style draws fields.
constexpr int kOutlineDarkness = 140;

}  // namespace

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
    : QFrame(parent), clicked_(std::move(clicked)) {
    // A plain outline, as the list and the edit fields have.
    setFrameStyle(framed ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    setLineWidth(1);
}

void PictureWidget::SetPicture(const RgbPicture& picture) {
    image_ = ToQImage(picture);
    update();
}

QRect PictureWidget::PictureRect() const {
    if (image_.isNull()) {
        return {};
    }
    const QRect inside = contentsRect();
    const QSize size = image_.size().scaled(inside.size(), Qt::KeepAspectRatio);
    QRect place(QPoint(0, 0), size);
    place.moveCenter(inside.center());
    return place;
}

void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (frameStyle() != QFrame::NoFrame) {
        // Filled rather than stroked, so every scale keeps a whole device pixel of it.
        const QColor outline = palette().color(QPalette::Window).darker(kOutlineDarkness);
        const QRect r = rect();
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), outline);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), outline);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), outline);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), outline);
    }
    const QRect place = PictureRect();
    if (place.isEmpty()) {
        return;
    }
    // Scaled once to the device's pixels, each of the console's pixels a sharp block.
    const qreal ratio = devicePixelRatioF();
    QImage scaled =
        image_.scaled(place.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(ratio);
    painter.drawImage(place.topLeft(), scaled);
}

void PictureWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked_) {
        clicked_();
    }
}

PictureBox::PictureBox(QWidget* parent, const PictureBoxRequest& request, QSize size)
    : QDialog(parent),
      layout_(std::make_unique<QVBoxLayout>(this)),
      picture_(std::make_unique<PictureWidget>(this, false, std::function<void()>{})),
      buttons_(std::make_unique<QDialogButtonBox>(QDialogButtonBox::Ok, this)) {
    setWindowTitle(FromUtf8(request.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    picture_->SetPicture(request.picture);
    picture_->setFixedSize(size);
    layout_->addWidget(picture_.get(), 0, Qt::AlignHCenter);
    buttons_->setCenterButtons(true);
    QObject::connect(buttons_.get(), &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout_->addWidget(buttons_.get());
}

PictureBox::~PictureBox() {
    buttons_.reset();
    picture_.reset();
    layout_.reset();
}

}  // namespace vantrel
