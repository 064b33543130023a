// Any bytes as a compilation image, planned for extraction with and without the emulator
// image's length: no crash, no leak, no hang, and a plan only ever names bytes inside the
// file, in order and without overlap, under distinct names, one game per ROM.
//
// Input: as image_reader_fuzz: the emulator image's length (4 bytes, little-endian, at most
// 16 MiB), then the image.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzImage.h"
#include "image/Extraction.h"

namespace {

using namespace vantrel;
using fuzz::Check;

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
    const auto input = fuzz::WriteImageInput(data, size);
    if (!input) {
        return 0;
    }
    for (const bool known : {false, true}) {
        auto reader = ImageReader::Open(input->path);
        Check(static_cast<bool>(reader), "the image opens");
        const auto emulator = known ? std::optional(input->emulatorLength) : std::nullopt;
        CheckPlan(PlanExtraction(*reader, emulator), input->size);
    }
    return 0;
}
