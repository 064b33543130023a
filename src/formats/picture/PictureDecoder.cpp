/*
 * Recognises a picture by its first bytes, reads how it is turned, and hands it to the backend for
 * its format. DecodePicture() drives this: one reader finds the orientation, a second one feeds
 * the decoder, and the two answers are joined at the end. The functions in the picture namespace
 * serve the backends, which build their failure results through them and ask RefuseSize() before
 * they make room for pixels.
 */
#include "formats/picture/PictureDecoder.h"

#include <array>
#include <cstring>

#include "formats/picture/PictureBackends.h"
#include "platform/SystemError.h"

namespace vantrel {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

PictureResult DecodeStored(SourceReader& file, PictureFormat format, std::size_t memoryLimit) {
#ifdef _WIN32
    // BMP through our own reader here too: the system's decoders differ between versions
    // on the kinds with bit masks (and crash on some under Wine), and on what pixels that a
    // run-length picture skips become.
    if (format == PictureFormat::kBmp) {
        return picture::DecodeBmp(file, memoryLimit);
    }
    return picture::DecodeWithWic(file, format, memoryLimit);
#else
    switch (format) {
        case PictureFormat::kPng:
            return picture::DecodePng(file, memoryLimit);
        case PictureFormat::kJpeg:
            return picture::DecodeJpeg(file, memoryLimit);
        case PictureFormat::kBmp:
            return picture::DecodeBmp(file, memoryLimit);
    }
    // Reached only by a value outside the three enumerators, as each of them returns above.
    return picture::Fault(PictureFault::kNotAPicture, "not a PNG, BMP or JPEG picture");
#endif
}

}  // namespace

ErrorOr<std::optional<PictureFormat>> PictureFormatOf(const ByteSource& source) {
    std::array<std::uint8_t, 8> head{};
    const ReadResult got = source.ReadAt(0, head);
    if (!got) {
        return Failure(got.error());
    }
    // A short file leaves zeros in the rest of `head`, so each test first asks whether enough
    // bytes were read. Two bytes "BM" are enough to be announced as a BMP; whether a picture
    // follows is for the decoder to find out.
    if (*got == head.size() && head == kPngSignature) {
        return PictureFormat::kPng;
    }
    if (*got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return PictureFormat::kJpeg;
    }
    if (*got >= 2 && head[0] == 'B' && head[1] == 'M') {
        return PictureFormat::kBmp;
    }
    // An empty optional inside a success: the source was read but announces none of the formats.
    // Failure above means that it could not be read.
    return std::optional<PictureFormat>();
}

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::kPng:
            return "PNG";
        case PictureFormat::kJpeg:
            return "JPEG";
        case PictureFormat::kBmp:
            return "BMP";
    }
    return "";
}

PictureResult DecodePicture(const ByteSource& source, std::size_t memoryLimit) {
    const auto format = PictureFormatOf(source);
    if (!format) {
        return picture::ReadFailed(format.error());
    }
    if (!*format) {
        return picture::Fault(PictureFault::kNotAPicture, "not a PNG, BMP or JPEG picture");
    }
    // Read from the file's bytes by us on every system, so that a picture turns alike.
    SourceReader head(source);
    const int orientation = picture::OrientationOf(head, **format);
    // A fresh reader, since the search for the orientation has moved `head` and may have left an
    // error in it.
    SourceReader file(source);
    PictureResult result = DecodeStored(file, **format, memoryLimit);
    // A failing disk is no fault of the picture's, whichever read met it.
    if (head.error()) {
        // OrientationOf() answers upright when a read fails, so without this check a picture could
        // come out unturned with no word of the failure. It therefore overrides even a successful
        // decode.
        return picture::ReadFailed(head.error());
    }
    if (result.picture) {
        result.picture->orientation = orientation;
    }
    return result;
}

namespace picture {

PictureResult Fault(PictureFault fault, std::string reason) {
    PictureResult result;
    result.fault = fault;
    result.reason = std::move(reason);
    return result;
}

PictureResult ReadFailed(const std::error_code& error) {
    PictureResult failed = Fault(PictureFault::kReadFailed, ErrorReason(error));
    failed.error = error;
    return failed;
}

// The reader's error is asked first, because a failed read also looks like missing bytes to a
// decoder.
PictureResult CutShort(const SourceReader& file, PictureFormat format) {
    if (file.error()) {
        return ReadFailed(file.error());
    }
    return Fault(PictureFault::kCutShort,
                 std::string("the ") + PictureFormatName(format) + " picture is cut short");
}

PictureResult Damaged(PictureFormat format, const std::string& detail) {
    return Fault(PictureFault::kDamaged, std::string("the ") + PictureFormatName(format) +
                                             " picture is damaged: " + detail);
}

std::optional<PictureResult> RefuseSize(std::int64_t width, std::int64_t height,
                                        std::size_t decoderBytes, std::size_t memoryLimit) {
    if (width <= 0 || height <= 0) {
        return Fault(PictureFault::kDamaged, "the picture has no pixels");
    }
    // Each side is checked before the product, which then is at most 40,000,000 squared and cannot
    // overflow 64 bits. 8000 by 5000 is exactly the limit and passes; 8000 by 5001 is refused.
    if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
        width * height > kMaxPicturePixels) {
        return Fault(PictureFault::kTooLarge,
                     "the picture has more than " + std::to_string(kMaxPicturePixels) + " pixels");
    }
    const auto pixels = static_cast<std::size_t>(width * height) * 4;
    // The first test keeps the subtraction from wrapping round. With a limit of 100 bytes and 60
    // for the decoder, 40 remain, enough for 10 pixels.
    if (decoderBytes > memoryLimit || pixels > memoryLimit - decoderBytes) {
        return Fault(PictureFault::kTooLarge, "the picture needs too much memory to convert");
    }
    return std::nullopt;
}

}  // namespace picture

}  // namespace vantrel
