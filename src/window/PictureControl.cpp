/*
 * Checks pictures, halves them and places a window beside a control. Both setters turn a picture
 * whose buffer does not match its size into an empty one before comparing, and notify only when
 * the stored picture changes, so a bad picture after none is silent.
 */
#include "window/PictureControl.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vantrel {

namespace {

// The sizes are known to be positive before they are cast, and the product is taken in size_t, not
// in int.
bool Whole(const RgbPicture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.rgb.size() == static_cast<std::size_t>(picture.width) *
                                     static_cast<std::size_t>(picture.height) * 3;
}

// Between the control and a window placed beside it, in screen pixels.
constexpr int kBesideGap = 4;

}  // namespace

RgbPicture HalvedPicture(const RgbPicture& picture) {
    // Below two pixels either way the half would have no pixels.
    if (!Whole(picture) || picture.width < 2 || picture.height < 2) {
        return {};
    }
    RgbPicture half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    half.rgb.reserve(static_cast<std::size_t>(half.width) * static_cast<std::size_t>(half.height) *
                     3);
    const auto stride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < half.height; ++y) {
        // Each row of the half reads two source rows: a height of 5 gives 2 rows, from rows 0 to
        // 3.
        const std::uint8_t* top = picture.rgb.data() + static_cast<std::size_t>(y) * 2 * stride;
        const std::uint8_t* bottom = top + stride;
        // Six bytes are two pixels side by side.
        for (std::size_t at = 0; at < static_cast<std::size_t>(half.width) * 6; at += 6) {
            for (std::size_t channel = 0; channel < 3; ++channel) {
                const int sum = top[at + channel] + top[at + 3 + channel] + bottom[at + channel] +
                                bottom[at + 3 + channel];
                // Adding 2 rounds to nearest: 255, 0, 0 and 0 give 257 / 4 = 64. Four times 255
                // gives 255, so the byte cannot overflow.
                half.rgb.push_back(static_cast<std::uint8_t>((sum + 2) / 4));
            }
        }
    }
    return half;
}

void PictureControl::SetPicture(RgbPicture picture) {
    if (!Whole(picture)) {
        picture = {};
    }
    if (picture_ != picture) {
        picture_ = std::move(picture);
        Notify(ControlChangeKind::kPicture);
    }
}

void PictureControl::SetHoverPicture(RgbPicture picture) {
    if (!Whole(picture)) {
        picture = {};
    }
    if (hoverPicture_ != picture) {
        hoverPicture_ = std::move(picture);
        Notify(ControlChangeKind::kPicture);
    }
}

WindowRect PlaceBeside(const WindowRect& control, WindowSize size, const WindowRect& area) {
    WindowRect place{control.left - kBesideGap - size.width,
                     control.top + (control.height - size.height) / 2, size.width, size.height};
    const int areaRight = area.left + area.width;
    // The right side is taken only when the left lacks room and the right has it; otherwise the
    // place stays left and is moved into the area below, where it may cover the control.
    if (place.left < area.left &&
        control.left + control.width + kBesideGap + size.width <= areaRight) {
        place.left = control.left + control.width + kBesideGap;
    }
    // Into the area, its top left kept in sight where it is larger.
    place.left = std::max(area.left, std::min(place.left, areaRight - size.width));
    place.top = std::max(area.top, std::min(place.top, area.top + area.height - size.height));
    return place;
}

}  // namespace vantrel
