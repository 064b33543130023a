#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "window/Controls.h"

namespace vantrel {

// How far a gauge is filled, in parts of this: fine enough for a bar of any width.
inline constexpr int kGaugeRange = 1000;

// A bar that shows how much of a capacity is used: filled as far as that goes, full at
// most, and in a warning colour past it. Its text says the figure, to screen readers and
// as the tooltip, and shows on the bar where it fits; shorter ways of saying it stand in
// where the bar is too narrow for it.
class GaugeControl : public Control {
  public:
    using Control::Control;

    // `used` bytes (or any unit) of `capacity`; an empty text leaves the bar without one.
    void SetLevel(std::int64_t used, std::int64_t capacity, std::string text,
                  std::vector<std::string> shorter = {});
    // No fill, no warning, no text: nothing measured.
    void ClearLevel() { SetLevel(0, 0, {}); }

    // 0 to kGaugeRange.
    int Fill() const { return fill_; }
    bool Warning() const { return warning_; }
    // The text, then its shorter forms, longest first.
    std::vector<std::string> Labels() const;

  private:
    int fill_ = 0;
    bool warning_ = false;
    std::vector<std::string> shorter_;
};

// The first of `labels` that takes at most `room` pixels as `width` measures it; empty
// when none does.
std::string LabelThatFits(const std::vector<std::string>& labels, int room,
                          const std::function<int(std::string_view)>& width);

}  // namespace vantrel
