// PNG through libspng, which checks every chunk and stops inflating once the picture's
// rows are decoded, so a small file cannot unpack into more than its pixels.
#include <spng.h>

#include <memory>

#include "formats/picture/PictureBackends.h"

namespace vantrel::picture {

namespace {

// Chunks beside the pixels (text, profiles) are kept by the decoder up to these sizes.
constexpr std::size_t kMaxChunkSize = 4 << 20;
constexpr std::size_t kMaxChunkCache = 8 << 20;
// The decoder's own state beside its row buffers: the inflater and the chunk cache.
constexpr std::size_t kDecoderReserve = kMaxChunkCache + (1 << 20);
// The row buffers: this many rows of the widest kind (16-bit RGBA, 8 bytes a pixel).
constexpr std::size_t kRowBuffers = 4;
constexpr std::size_t kWidestPixel = 8;

struct ContextFree {
    void operator()(spng_ctx* context) const noexcept { spng_ctx_free(context); }
};

int ReadFromFile(spng_ctx*, void* user, void* data, std::size_t length) {
    auto& file = *static_cast<SourceReader*>(user);
    if (file.ReadAll(data, length)) {
        return 0;
    }
    return file.error() ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

PictureResult Failed(const SourceReader& file, int error) {
    if (file.error() || error == SPNG_IO_EOF || error == SPNG_EOF ||
        error == SPNG_EIDAT_TOO_SHORT) {
        return CutShort(file, PictureFormat::kPng);
    }
    return Damaged(PictureFormat::kPng, spng_strerror(error));
}

}  // namespace

PictureResult DecodePng(SourceReader& file, std::size_t memoryLimit) {
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(0));
    if (!context) {
        return Fault(PictureFault::kTooLarge, "the picture needs too much memory to convert");
    }
    spng_ctx* png = context.get();
    // The dimensions' own limits are above the pixel limit; the product is checked below.
    const auto maxSide = static_cast<std::uint32_t>(kMaxPicturePixels);
    if (spng_set_image_limits(png, maxSide, maxSide) != 0 ||
        spng_set_chunk_limits(png, kMaxChunkSize, kMaxChunkCache) != 0 ||
        spng_set_png_stream(png, ReadFromFile, &file) != 0) {
        return Damaged(PictureFormat::kPng, "the decoder cannot be set up");
    }
    spng_ihdr header{};
    if (const int error = spng_get_ihdr(png, &header); error != 0) {
        return Failed(file, error);
    }
    const std::size_t rows = kRowBuffers * kWidestPixel * header.width;
    if (auto refused =
            RefuseSize(header.width, header.height, kDecoderReserve + rows, memoryLimit)) {
        return std::move(*refused);
    }
    std::size_t size = 0;
    if (const int error = spng_decoded_image_size(png, SPNG_FMT_RGBA8, &size); error != 0) {
        return Failed(file, error);
    }
    DecodedPicture picture;
    picture.width = static_cast<int>(header.width);
    picture.height = static_cast<int>(header.height);
    picture.rgba.resize(size);
    // The alpha of a transparent colour, from any bit depth to eight bits; no gamma, so
    // that the same file gives the same pixels everywhere.
    if (const int error =
            spng_decode_image(png, picture.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        error != 0) {
        return Failed(file, error);
    }
    if (file.error()) {
        return CutShort(file, PictureFormat::kPng);
    }
    PictureResult result;
    result.picture = std::move(picture);
    return result;
}

}  // namespace vantrel::picture
