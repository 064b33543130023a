// Any bytes as a compilation image, read with and without the emulator image's length:
// no crash, no leak, and no hang (the scan is linear), and whatever layout is found holds
// entries that step exactly to the end of the file.
//
// Input: the emulator image's length (4 bytes, little-endian, at most 16 MiB), then the
// image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzImage.h"
#include "image/ImageReader.h"
#include "image/ImageWriter.h"

namespace {

using namespace vantrel;
using fuzz::Check;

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
    const auto input = fuzz::WriteImageInput(data, size);
    if (!input) {
        return 0;
    }
    auto reader = ImageReader::Open(input->path);
    Check(static_cast<bool>(reader), "the image opens");
    CheckLayout(*reader, reader->FindLayout(), true);
    CheckLayout(*reader, reader->LayoutAfterEmulator(input->emulatorLength), false);
    return 0;
}
