#pragma once

#include <cstdint>
#include <vector>

#include "window/Controls.h"
#include "window/DialogUnits.h"

namespace vantrel {

// Pixels for a picture control: three bytes a pixel (red, green, blue), row by row.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool empty() const { return rgb.empty(); }
    bool operator==(const RgbPicture&) const = default;
};

// The picture at half its width and height: each pixel the mean of a square of four,
// rounded to the nearest level, so that a line one pixel thin still shows. An odd last
// row or column is left out.
RgbPicture HalvedPicture(const RgbPicture& picture);

// A picture the dialog sets, drawn at its own size in the desktop's device-independent
// pixels (each pixel a sharp block where the desktop scales), at the control's right and
// halfway down (centred where it is wider than the control); with a border, outlined
// round the picture. With no picture, nothing shows. With the notify style and a tab
// stop, the keyboard reaches it too, and Space or Enter click it.
class PictureControl : public Control {
  public:
    using Control::Control;

    const RgbPicture& GetPicture() const { return picture_; }
    // A picture whose buffer does not match its size counts as none.
    void SetPicture(RgbPicture picture);
    void ClearPicture() { SetPicture({}); }

    // Shown at its own size, in a window of its own beside the control, while the
    // pointer rests on the control; none shows nothing.
    const RgbPicture& GetHoverPicture() const { return hoverPicture_; }
    void SetHoverPicture(RgbPicture picture);

  private:
    RgbPicture picture_;
    RgbPicture hoverPicture_;
};

// Where a window of `size` goes for the pointer resting on `control` (both in screen
// coordinates): to the left of it, its middle level with the control's, else to its
// right, never over it where either side has room, and moved into `area` as far as
// it fits.
WindowRect PlaceBeside(const WindowRect& control, WindowSize size, const WindowRect& area);

}  // namespace vantrel
