#include "window/PictureControl.h"

#include <cstddef>
#include <utility>

namespace vantrel {

namespace {

bool Whole(const RgbPicture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.rgb.size() == static_cast<std::size_t>(picture.width) *
                                     static_cast<std::size_t>(picture.height) * 3;
}

}  // namespace

void PictureControl::SetPicture(RgbPicture picture) {
    if (!Whole(picture)) {
        picture = {};
    }
    if (picture_ != picture) {
        picture_ = std::move(picture);
        Notify(ControlChangeKind::kPicture);
    }
}

}  // namespace vantrel
