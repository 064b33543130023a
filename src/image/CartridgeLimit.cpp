#include "image/CartridgeLimit.h"

namespace vantrel {

std::string OversizeText(std::int64_t size) {
    return "The image is " + std::to_string(size) + " bytes, more than the " +
           std::to_string(kCartridgeLimit) +
           " bytes (32 MiB) the console can address: what lies beyond cannot be reached.";
}

std::string OversizeQuestion(std::int64_t size) {
    return OversizeText(size) + "\nWrite it anyway?";
}

}  // namespace vantrel
