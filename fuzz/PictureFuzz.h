// What the picture fuzz targets share: any bytes through one decoder, which must either
// give a picture of the size it states, within the limits, or refuse with a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "formats/picture/PictureBackends.h"
#include "platform/SourceReader.h"

namespace vantrel::fuzz {

// Less than a conversion may take, so that the limit is met often.
inline constexpr std::size_t kPictureMemoryLimit = 32 << 20;

template <typename Decode>
int CheckPictureDecoder(const std::uint8_t* data, std::size_t size, Decode decode) {
    if (size == 0) {
        return 0;
    }
    const auto source = MemorySource(std::span(data, size));
    SourceReader file(*source);
    const PictureResult result = decode(file, kPictureMemoryLimit);
    if (!result.picture) {
        Check(result.fault != PictureFault::kNone, "a refusal says what kind it is");
        Check(!result.reason.empty(), "a refusal says why");
        return 0;
    }
    const DecodedPicture& picture = *result.picture;
    Check(picture.width > 0 && picture.height > 0, "a picture has pixels");
    Check(std::int64_t{picture.width} * picture.height <= kMaxPicturePixels,
          "within the pixel limit");
    Check(picture.rgba.size() == std::size_t(picture.width) * std::size_t(picture.height) * 4,
          "four bytes a pixel");
    Check(picture.rgba.size() <= kPictureMemoryLimit, "within the memory limit");
    return 0;
}

}  // namespace vantrel::fuzz
