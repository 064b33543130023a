#pragma once

#include <memory>
#include <string>

#include "window/DialogHost.h"
#include "window/PictureControl.h"

struct HBITMAP__;
struct HWND__;

namespace vantrel {

struct BitmapDeleter {
    void operator()(HBITMAP__* bitmap) const;
};
using BitmapPtr = std::unique_ptr<HBITMAP__, BitmapDeleter>;

// A bitmap of `width` x `height` pixels on the window's face colour, the picture at
// `shown` within it, every pixel a sharp block, outlined `outline` pixels round.
// With no picture, the face colour alone.
BitmapPtr MakePictureBitmap(const RgbPicture& picture, int width, int height,
                            const WindowRect& shown, int outline);

// Device pixels for device-independent ones, on a screen of `dpi`.
int DevicePixels(int pixels, int dpi);
// The dots per inch of the screen `window` is on.
int ScreenDpi(HWND__* window);

// A popup that shows a picture and takes neither the focus nor the pointer, so the
// pointer stays on the control beneath: a picture's view while the pointer rests on it.
class HoverView {
  public:
    HoverView() = default;
    ~HoverView();
    HoverView(const HoverView&) = delete;
    HoverView& operator=(const HoverView&) = delete;

    // The picture at `width` x `height` pixels, outlined `outline` pixels round, at `place`
    // on screen.
    void Show(HWND__* owner, const RgbPicture& picture, int width, int height, int outline,
              const WindowRect& place);
    void Hide();
    // The popup while it shows; null otherwise.
    HWND__* shown() const;

  private:
    HWND__* window_ = nullptr;
    BitmapPtr bitmap_;
};

// The box of a picture at `width` x `height` pixels with an OK button below it, modal to
// `owner`; returns once it is closed. `fontName` and `pointSize` are the dialog's.
void RunPictureBox(HWND__* owner, const PictureBoxRequest& request, int width, int height,
                   const std::string& fontName, int pointSize);

}  // namespace vantrel
