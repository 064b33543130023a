// Any bytes as a compilation image, planned for extraction with and without the emulator
// image's length: no crash, no leak, no hang, and a plan only ever names bytes inside the
// file, in order and without overlap, under distinct names, one game per ROM.
//
// Input: as image_reader_fuzz: the emulator image's length (4 bytes, little-endian, at most
// 16 MiB), then the image.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzCheck.h"
#include "image/Extraction.h"

namespace {

using namespace vantrel;
using fuzz::Check;

constexpr std::int64_t kMaxEmulatorLength = 16 << 20;

struct MemoryFile {
    int fd = memfd_create("image", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

void CheckPlan(const PlanResult& result, std::int64_t size) {
    if (!result.plan) {
        Check(result.readFailed || result.damage.has_value(), "no plan says why");
        return;
    }
    const ExtractionPlan& plan = *result.plan;
    Check(plan.roms.size() == plan.games.size(), "one game per ROM");
    std::vector<const ExtractedPart*> parts = {&plan.emulator};
    for (const auto* part : {&plan.splash, &plan.bios1, &plan.bios2}) {
        if (*part) {
            parts.push_back(&**part);
        }
    }
    for (const ExtractedPart& rom : plan.roms) {
        parts.push_back(&rom);
    }
    std::unordered_set<std::string> names;
    std::int64_t end = 0;
    for (const ExtractedPart* part : parts) {
        Check(part->offset >= end && part->length >= 0 && part->offset + part->length <= size,
              "the parts lie in the file, in order, without overlap");
        end = part->offset + part->length;
        Check(names.insert(part->name).second, "every part has a name of its own");
    }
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
    for (const bool known : {false, true}) {
        auto reader = ImageReader::Open(image.path);
        Check(reader.has_value(), "the image opens");
        CheckPlan(PlanExtraction(*reader, known ? std::optional(emulatorLength) : std::nullopt),
                  length);
    }
    return 0;
}
