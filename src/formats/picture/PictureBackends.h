#pragma once

// What the picture backends share; not for use outside src/formats and the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/picture/PictureDecoder.h"
#include "platform/SourceReader.h"

namespace vantrel::picture {

// Each reads the picture from the reader's start.
PictureResult DecodePng(SourceReader& file, std::size_t memoryLimit);
PictureResult DecodeJpeg(SourceReader& file, std::size_t memoryLimit);
PictureResult DecodeBmp(SourceReader& file, std::size_t memoryLimit);
// Windows: the system's imaging component, for PNG and JPEG.
PictureResult DecodeWithWic(SourceReader& file, PictureFormat format, std::size_t memoryLimit);

PictureResult Fault(PictureFault fault, std::string reason);
// The picture is cut short, or the source failed: the reader's error tells them apart.
PictureResult CutShort(const SourceReader& file, PictureFormat format);
// The orientation StoredOrientation() gives, read through `file` from its start.
int OrientationOf(SourceReader& file, PictureFormat format);
// The source failed, for the reason given.
PictureResult ReadFailed(const std::error_code& error);
PictureResult Damaged(PictureFormat format, const std::string& detail);

// Refuses a picture of this size before it is decoded: more than kMaxPicturePixels, or
// its pixels and `decoderBytes` of the decoder's own beyond `memoryLimit`. Nothing when
// it may be decoded.
std::optional<PictureResult> RefuseSize(std::int64_t width, std::int64_t height,
                                        std::size_t decoderBytes, std::size_t memoryLimit);

}  // namespace vantrel::picture
