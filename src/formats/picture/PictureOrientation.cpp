// Finding a picture's Exif block: the segments of a JPEG up to its first scan, the chunks
// of a PNG up to its pixels. Every other segment or chunk is stepped over unread.
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "formats/picture/PictureBackends.h"

namespace vantrel {

namespace {

// Real files have a handful before their pixels; the bound keeps a hostile file's cost small.
constexpr int kMaxHeaderSegments = 256;
constexpr int kMaxFillBytes = 64;
constexpr std::uint8_t kJpegStartOfScan = 0xDA;
constexpr std::uint8_t kJpegEnd = 0xD9;
constexpr std::uint8_t kJpegExifSegment = 0xE1;  // APP1
constexpr std::string_view kExifSignature{"Exif\0\0", 6};
constexpr std::size_t kPngSignatureSize = 8;

bool ReadAll(SourceReader& file, void* data, std::size_t size) {
    return file.ReadAll(data, size);
}

std::optional<std::vector<std::uint8_t>> ReadBlock(SourceReader& file, std::size_t size) {
    std::vector<std::uint8_t> block(size);
    if (!ReadAll(file, block.data(), size)) {
        return std::nullopt;
    }
    return block;
}

bool HasExifSignature(std::span<const std::uint8_t> block) {
    return block.size() >= kExifSignature.size() &&
           std::equal(kExifSignature.begin(), kExifSignature.end(), block.begin());
}

// The TIFF structure of an Exif block, after the signature that some writers put before
// it in a PNG too.
int OrientationOfBlock(std::span<const std::uint8_t> block) {
    return ExifOrientation(HasExifSignature(block) ? block.subspan(kExifSignature.size()) : block);
}

int JpegOrientation(SourceReader& file) {
    std::array<std::uint8_t, 2> start{};
    if (!ReadAll(file, start.data(), start.size())) {
        return kOrientationUpright;
    }
    for (int segment = 0; segment < kMaxHeaderSegments; ++segment) {
        std::uint8_t byte = 0;
        if (!ReadAll(file, &byte, 1) || byte != 0xFF) {
            return kOrientationUpright;
        }
        int fill = 0;
        while (byte == 0xFF && fill++ < kMaxFillBytes) {
            if (!ReadAll(file, &byte, 1)) {
                return kOrientationUpright;
            }
        }
        const std::uint8_t marker = byte;
        if (marker == kJpegStartOfScan || marker == kJpegEnd || marker == 0xFF) {
            return kOrientationUpright;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;  // markers without a length
        }
        std::array<std::uint8_t, 2> length{};
        if (!ReadAll(file, length.data(), length.size())) {
            return kOrientationUpright;
        }
        const std::size_t size = (std::size_t{length[0]} << 8 | length[1]);
        if (size < 2) {
            return kOrientationUpright;
        }
        if (marker == kJpegExifSegment) {
            const auto block = ReadBlock(file, size - 2);
            if (!block) {
                return kOrientationUpright;
            }
            if (HasExifSignature(*block)) {
                return ExifOrientation(std::span(*block).subspan(kExifSignature.size()));
            }
            continue;  // another kind of APP1 block, such as XMP
        }
        if (!file.Seek(file.Tell() + static_cast<std::int64_t>(size) - 2)) {
            return kOrientationUpright;
        }
    }
    return kOrientationUpright;
}

int PngOrientation(SourceReader& file) {
    if (!file.Seek(kPngSignatureSize)) {
        return kOrientationUpright;
    }
    for (int chunk = 0; chunk < kMaxHeaderSegments; ++chunk) {
        std::array<std::uint8_t, 8> head{};
        if (!ReadAll(file, head.data(), head.size())) {
            return kOrientationUpright;
        }
        const std::uint32_t length = std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16 |
                                     std::uint32_t{head[2]} << 8 | head[3];
        const std::string_view type(reinterpret_cast<const char*>(&head[4]), 4);
        if (type == "IDAT" || type == "IEND") {
            return kOrientationUpright;
        }
        if (type == "eXIf") {
            if (length > kMaxExifBytes) {
                return kOrientationUpright;
            }
            const auto block = ReadBlock(file, length);
            return block ? OrientationOfBlock(*block) : kOrientationUpright;
        }
        // The chunk's data and its checksum.
        if (!file.Seek(file.Tell() + std::int64_t{length} + 4)) {
            return kOrientationUpright;
        }
    }
    return kOrientationUpright;
}

}  // namespace

int StoredOrientation(const ByteSource& source, PictureFormat format) {
    SourceReader file(source);
    return picture::OrientationOf(file, format);
}

int picture::OrientationOf(SourceReader& file, PictureFormat format) {
    int orientation = kOrientationUpright;
    switch (format) {
        case PictureFormat::kJpeg:
            orientation = JpegOrientation(file);
            break;
        case PictureFormat::kPng:
            orientation = PngOrientation(file);
            break;
        case PictureFormat::kBmp:
            break;
    }
    return orientation;
}

}  // namespace vantrel
