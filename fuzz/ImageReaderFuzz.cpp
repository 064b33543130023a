// Any bytes as a compilation image, read with and without the emulator image's length:
// no crash, no leak, and no hang (the scan is linear), and whatever layout is found holds
// entries that step exactly to the end of the file.
//
// Input: the emulator image's length (4 bytes, little-endian, at most 16 MiB), then the
// image.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"

namespace {

using namespace vantrel;
using fuzz::Check;

constexpr std::int64_t kMaxEmulatorLength = 16 << 20;

// One file in memory for the whole run: the reader opens images by their path.
struct MemoryFile {
    int fd = memfd_create("image", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

void CheckLayout(ImageReader& reader, const LayoutResult& result, bool inferred) {
    if (!result.layout) {
        Check(result.damage.offset >= 0 && result.damage.offset <= reader.size(),
              "damage lies within the file");
        Check(!result.damage.problem.empty(), "damage says what is wrong");
        return;
    }
    const ImageLayout& layout = *result.layout;
    Check(layout.inferred == inferred, "a found layout says it was inferred");
    Check(layout.firstEntry >= 0 && layout.firstEntry <= reader.size(),
          "the entries start within the file");
    Check(!inferred || layout.firstEntry % 4 == 0, "a found first entry is word-aligned");
    if (layout.splashAt) {
        Check(*layout.splashAt + kSplashSize == layout.firstEntry,
              "the splash screen ends where the entries start");
    }
    const auto entries = reader.ReadEntries(layout.firstEntry);
    Check(entries.has_value(), "the entries of a sound layout read");
    std::int64_t at = layout.firstEntry;
    for (const ImageEntry& entry : *entries) {
        Check(entry.offset == at, "each entry follows the one before");
        Check(entry.header.dataLength % 4 == 0, "data lengths are multiples of 4");
        at = entry.end();
    }
    Check(at == reader.size(), "the entries end at the end of the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::int64_t emulatorLength =
        (data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::int64_t>(data[3]) << 24) %
        (kMaxEmulatorLength + 1);
    static const MemoryFile image;
    Check(image.fd >= 0, "a file in memory");
    const auto length = static_cast<ssize_t>(size - 4);
    Check(ftruncate(image.fd, 0) == 0 && pwrite(image.fd, data + 4, size - 4, 0) == length,
          "the image is written");

    auto reader = ImageReader::Open(image.path);
    Check(reader.has_value(), "the image opens");
    CheckLayout(*reader, reader->FindLayout(), true);
    CheckLayout(*reader, reader->LayoutAfterEmulator(emulatorLength), false);
    return 0;
}
