// The stb libraries' code, compiled once, with the decoders we read and nothing else.
// Built without our warnings: it is their code, not ours.

#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65536
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "image/StbCalls.h"

namespace vantrel::stb {

bool Info(std::FILE* file, int& width, int& height) {
    int channels = 0;
    return stbi_info_from_file(file, &width, &height, &channels) != 0;
}

std::unique_ptr<std::uint8_t, Free> LoadRgba(std::FILE* file, int& width, int& height) {
    int channels = 0;
    return std::unique_ptr<std::uint8_t, Free>(
        stbi_load_from_file(file, &width, &height, &channels, 4));
}

void Free::operator()(std::uint8_t* pixels) const noexcept {
    stbi_image_free(pixels);
}

bool ResizeRgbaSrgb(const std::uint8_t* in, int inWidth, int inHeight, std::uint8_t* out,
                    int outWidth, int outHeight) {
    return stbir_resize_uint8_srgb(in, inWidth, inHeight, 0, out, outWidth, outHeight, 0, 4, 3,
                                   0) != 0;
}

namespace {

void Append(void* context, void* data, int size) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), begin, begin + size);
}

}  // namespace

std::vector<std::uint8_t> WritePngRgb(const std::uint8_t* pixels, int width, int height) {
    std::vector<std::uint8_t> png;
    if (stbi_write_png_to_func(Append, &png, width, height, 3, pixels, width * 3) == 0) {
        png.clear();
    }
    return png;
}

}  // namespace vantrel::stb
