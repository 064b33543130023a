/*
 * Words the message shown for an image larger than the console can address; only the blank in "32
 * MiB" differs between its two forms.
 */
#include "image/CartridgeLimit.h"

namespace vantrel {

namespace {

constexpr char kNoBreakSpace[] = "\u00A0";

std::string Oversize(std::int64_t size, const char* space) {
    return "The image is " + GroupedDigits(size) + " bytes, more than the " +
           GroupedDigits(kCartridgeLimit) + " bytes (32" + space +
           "MiB) the console can address: what lies beyond cannot be reached.";
}

}  // namespace

std::string GroupedDigits(std::int64_t value) {
    const bool negative = value < 0;
    std::string digits = std::to_string(value);
    const std::size_t first = negative ? 1 : 0;
    // Commas go in from the right, so positions still to come never shift; stopping at `first`
    // keeps -123 from becoming "-,123".
    for (std::size_t at = digits.size(); at > first + 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

std::string OversizeText(std::int64_t size) {
    return Oversize(size, " ");
}

std::string OversizeQuestion(std::int64_t size) {
    return Oversize(size, kNoBreakSpace) + "\nWrite it anyway?";
}

}  // namespace vantrel
