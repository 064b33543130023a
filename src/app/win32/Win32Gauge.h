#pragma once

#include <string>
#include <vector>

#include "window/GaugeControl.h"

struct HWND__;
struct HDC__;

namespace vantrel {

// The bar's colour past the capacity (a COLORREF): a red that white text reads well on,
// and that stands out on any face colour.
inline constexpr unsigned long kGaugeWarningFill = 0x00281CC0;

// A gauge on a common progress bar, which gives screen readers its role and its value.
// The bar is painted here, so its warning reads the same with visual styles or without,
// on Windows and under Wine: the bar in the highlight colour, or in red past the
// capacity, and across it the longest of the gauge's labels that fits. A hidden label
// before it names it with the whole text, as the system names a control with no text of
// its own by the label before it.
class GaugeBar {
  public:
    explicit GaugeBar(HWND__* bar);
    ~GaugeBar();
    GaugeBar(const GaugeBar&) = delete;
    GaugeBar& operator=(const GaugeBar&) = delete;

    void Show(const GaugeControl& gauge);
    // What the bar shows across it at its present width; empty for nothing.
    std::wstring ShownLabel() const;
    // The hidden label that names the bar.
    HWND__* nameLabel() const { return name_; }

    // The gauge a bar shows, or null for a window that is none.
    static const GaugeBar* Of(HWND__* bar);

    // Paints the bar onto `dc`; for the subclass.
    void Paint(HDC__* dc) const;

  private:
    std::wstring LabelFor(HDC__* dc, int room) const;

    HWND__* bar_;
    HWND__* name_ = nullptr;
    std::vector<std::string> labels_;
    int fill_ = 0;
    bool warning_ = false;
};

}  // namespace vantrel
