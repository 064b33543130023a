// Any bytes as an Exif block's TIFF structure, and as the headers of a JPEG and of a PNG
// in which the block is looked for: no crash, no read outside, an orientation in range,
// and the stream left at its start.
#include <cstdint>
#include <cstdio>
#include <span>

#include "FuzzCheck.h"
#include "formats/picture/PictureDecoder.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantrel;
    const auto inRange = [](int orientation) {
        return orientation >= kOrientationUpright && orientation <= kOrientationLast;
    };
    fuzz::Check(inRange(ExifOrientation(std::span(data, size))), "an orientation in range");
    if (size == 0) {
        return 0;
    }
    for (const PictureFormat format : {PictureFormat::kJpeg, PictureFormat::kPng}) {
        std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
        fuzz::Check(file != nullptr, "a stream over the input");
        fuzz::Check(inRange(StoredOrientation(file, format)), "a picture's orientation in range");
        fuzz::Check(Tell(file) == 0, "the stream left at its start");
        std::fclose(file);
    }
    return 0;
}
