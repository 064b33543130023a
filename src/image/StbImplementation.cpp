// The stb libraries' code that we use, compiled once: the scaler and the PNG writer. Built
// without our warnings: it is their code, not ours.

#include <cstddef>
#include <cstdlib>

#include "image/StbCalls.h"

namespace vantrel::stb {
namespace {

// The scaler asks for all its memory in one allocation, which its caller may refuse.
void* AllocateWithin(std::size_t size, void* limit) {
    return size <= *static_cast<std::size_t*>(limit) ? std::malloc(size) : nullptr;
}

}  // namespace
}  // namespace vantrel::stb

#define STBIR_MALLOC(size, limit) vantrel::stb::AllocateWithin(size, limit)
#define STBIR_FREE(pointer, limit) ((void)(limit), std::free(pointer))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace vantrel::stb {

bool ResizeRgbaSrgb(const std::uint8_t* in, int inWidth, int inHeight, std::uint8_t* out,
                    int outWidth, int outHeight, std::size_t memoryLimit) {
    return stbir_resize_uint8_generic(in, inWidth, inHeight, 0, out, outWidth, outHeight, 0, 4, 3,
                                      0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                      STBIR_COLORSPACE_SRGB, &memoryLimit) != 0;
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
