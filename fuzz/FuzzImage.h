// The input of the image targets: the emulator image's length (4 bytes, little-endian, at
// most 16 MiB), then the image, which is written to one file in memory for the whole run,
// since the reader opens images by their path.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"

namespace vantrel::fuzz {

inline constexpr std::int64_t kMaxEmulatorLength = 16 << 20;

struct ImageInput {
    std::string path;
    std::int64_t emulatorLength = 0;
    std::int64_t size = 0;
};

// Nothing when the input is too short to name the emulator image's length.
inline std::optional<ImageInput> WriteImageInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return std::nullopt;
    }
    static const int fd = memfd_create("image", 0);
    Check(fd >= 0, "a file in memory");
    const auto length = static_cast<ssize_t>(size - 4);
    Check(ftruncate(fd, 0) == 0 && pwrite(fd, data + 4, size - 4, 0) == length,
          "the image is written");
    const std::int64_t emulatorLength =
        (data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::int64_t>(data[3]) << 24) %
        (kMaxEmulatorLength + 1);
    return ImageInput{"/proc/self/fd/" + std::to_string(fd), emulatorLength, length};
}

}  // namespace vantrel::fuzz
