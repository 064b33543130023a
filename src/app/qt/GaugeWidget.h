#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QProgressBar>
#include <QString>

#include "window/GaugeControl.h"

namespace vantrel {

// The bar's colour past the capacity: a red that white text reads well on, and that
// stands out on a light or a dark face.
inline constexpr QRgb kGaugeWarningFill = qRgb(0xC0, 0x1C, 0x28);

// A gauge control, painted here so that its warning reads the same in every style, light
// or dark: the bar in the highlight colour, or in red past the capacity, with the longest
// of its labels that fits drawn across it. A progress bar underneath, so screen readers
// meet a progress bar named by the full text.
class GaugeWidget : public QProgressBar {
  public:
    explicit GaugeWidget(QWidget* parent);

    void SetGauge(const GaugeControl& gauge);
    // What the bar shows across it at its present width; empty for nothing.
    QString shownLabel() const;
    // The whole text, whatever the bar shows.
    QString text() const override { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect Inside() const;
    QColor FillColor() const;

    QString text_;
    std::vector<std::string> labels_;
    bool warning_ = false;
};

}  // namespace vantrel
