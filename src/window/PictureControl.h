#pragma once

#include <cstdint>
#include <vector>

#include "window/Controls.h"

namespace vantrel {

// Pixels for a picture control: three bytes a pixel (red, green, blue), row by row.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool empty() const { return rgb.empty(); }
    bool operator==(const RgbPicture&) const = default;
};

// A picture the dialog sets, drawn fitted to the control with its aspect kept, on the
// window's face colour when there is none.
class PictureControl : public Control {
  public:
    using Control::Control;

    const RgbPicture& GetPicture() const { return picture_; }
    // A picture whose buffer does not match its size counts as none.
    void SetPicture(RgbPicture picture);
    void ClearPicture() { SetPicture({}); }

  private:
    RgbPicture picture_;
};

}  // namespace vantrel
