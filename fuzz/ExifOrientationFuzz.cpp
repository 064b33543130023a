// Any bytes as an Exif block's TIFF structure, and as the headers of a JPEG and of a PNG
// in which the block is looked for: no crash, no read outside, an orientation in range.
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "formats/picture/PictureDecoder.h"
#include "platform/ByteSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrel;
    const auto inRange = [](int orientation) {
        return orientation >= kOrientationUpright && orientation <= kOrientationLast;
    };
    fuzz::Check(inRange(ExifOrientation(std::span(data, size))), "an orientation in range");
    if (size == 0) {
        return 0;
    }
    const auto source = MemorySource(std::span(data, size));
    for (const PictureFormat format : {PictureFormat::kJpeg, PictureFormat::kPng}) {
        fuzz::Check(inRange(StoredOrientation(*source, format)),
                    "a picture's orientation in range");
    }
    return 0;
}
