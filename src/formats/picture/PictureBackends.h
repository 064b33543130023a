#pragma once

// What the picture backends share; not for use outside src/platform and the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "formats/picture/PictureDecoder.h"

namespace vantrel::picture {

PictureResult DecodePng(std::FILE* file, std::size_t memoryLimit);
PictureResult DecodeJpeg(std::FILE* file, std::size_t memoryLimit);
PictureResult DecodeBmp(std::FILE* file, std::size_t memoryLimit);
// Windows: the system's imaging component, for PNG and JPEG.
PictureResult DecodeWithWic(std::FILE* file, PictureFormat format, std::size_t memoryLimit);

PictureResult Fault(PictureFault fault, std::string reason);
// The picture is cut short, or the stream failed: ferror() tells them apart.
PictureResult CutShort(std::FILE* file, PictureFormat format);
PictureResult Damaged(PictureFormat format, const std::string& detail);

// Refuses a picture of this size before it is decoded: more than kMaxPicturePixels, or
// its pixels and `decoderBytes` of the decoder's own beyond `memoryLimit`. Nothing when
// it may be decoded.
std::optional<PictureResult> RefuseSize(std::int64_t width, std::int64_t height,
                                        std::size_t decoderBytes, std::size_t memoryLimit);

}  // namespace vantrel::picture
