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

// A bitmap of `width` x `height` pixels: the picture as large as fits with its aspect
// kept, every pixel a sharp block, centred on the window's face colour. With no picture,
// the face colour alone.
BitmapPtr MakePictureBitmap(const RgbPicture& picture, int width, int height);

// The box of a picture at `width` x `height` pixels with an OK button below it, modal to
// `owner`; returns once it is closed. `fontName` and `pointSize` are the dialog's.
void RunPictureBox(HWND__* owner, const PictureBoxRequest& request, int width, int height,
                   const std::string& fontName, int pointSize);

}  // namespace vantrel
