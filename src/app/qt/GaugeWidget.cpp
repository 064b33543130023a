#include "app/qt/GaugeWidget.h"

#include <QPainter>

#include "app/qt/ControlWidgets.h"
#include "app/qt/QtText.h"

namespace vantrel {

namespace {

constexpr QRgb kOnWarning = qRgb(0xFF, 0xFF, 0xFF);
// Room between a label and the bar's ends, in pixels.
constexpr int kLabelPadding = 2;

}  // namespace

GaugeWidget::GaugeWidget(QWidget* parent) : QProgressBar(parent) {
    setRange(0, kGaugeRange);
    setValue(0);
    setTextVisible(true);
}

void GaugeWidget::SetGauge(const GaugeControl& gauge) {
    text_ = FromUtf8(gauge.Text());
    labels_ = gauge.Labels();
    warning_ = gauge.Warning();
    setValue(gauge.Fill());
    // Screen readers say the name, which tells them of its change too.
    if (accessibleName() != text_) {
        setAccessibleName(text_);
    }
    update();
}

QRect GaugeWidget::Inside() const {
    return rect().adjusted(1, 1, -1, -1);
}

QString GaugeWidget::shownLabel() const {
    const QFontMetrics metrics = fontMetrics();
    return FromUtf8(LabelThatFits(
        labels_, Inside().width() - 2 * kLabelPadding, [&metrics](std::string_view label) {
            return metrics.horizontalAdvance(FromUtf8(std::string(label)));
        }));
}

QColor GaugeWidget::FillColor() const {
    return warning_ ? QColor(kGaugeWarningFill) : palette().color(QPalette::Highlight);
}

void GaugeWidget::paintEvent(QPaintEvent*) {
    {
        QPainter painter(this);
        const QRect inside = Inside();
        painter.fillRect(rect(), palette().color(QPalette::Base));
        const int filled = inside.width() * value() / kGaugeRange;
        const QRect bar(inside.left(), inside.top(), filled, inside.height());
        painter.fillRect(bar, FillColor());
        // Light on the bar, dark beside it, each clipped to its part: the label reads
        // wherever the bar's end cuts through it.
        const QString label = shownLabel();
        if (!label.isEmpty()) {
            painter.setFont(font());
            painter.setClipRect(bar);
            painter.setPen(warning_ ? QColor(kOnWarning)
                                    : palette().color(QPalette::HighlightedText));
            painter.drawText(inside, Qt::AlignCenter, label);
            painter.setClipRect(
                QRect(bar.right() + 1, inside.top(), inside.width() - filled, inside.height()));
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(inside, Qt::AlignCenter, label);
        }
    }
    PaintPixelFrame(*this, FrameColor(*this));
}

}  // namespace vantrel
