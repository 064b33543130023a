// Titles as an image may carry them (any bytes but NUL, which ends a title), made file names:
// each a name both Windows and Linux take, with nothing a terminal would act on, and all of
// them distinct even where letter case is ignored.
//
// Input: titles separated by NUL bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "FuzzCheck.h"
#include "image/ExtractionNames.h"
#include "platform/Utf8.h"

namespace {

using namespace vantrel;
using fuzz::Check;

constexpr std::size_t kMaxTitles = 4096;

std::string AsciiFolded(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FileNamer names;
    std::unordered_set<std::string> seen;
    std::size_t count = 0;
    for (std::size_t start = 0; start <= input.size() && count < kMaxTitles; ++count) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        const std::string_view title = input.substr(start, end - start);
        start = end + 1;

        const std::string stem = SafeFileStem(title);
        Check(!stem.empty(), "a name is never empty");
        Check(PrintableText(stem) == stem, "a name is UTF-8 without controls or direction marks");
        Check(stem.find_first_of("<>:\"/\\|?*") == std::string::npos,
              "a name holds no separator or character Windows reserves");
        Check(stem.back() != '.' && stem.back() != ' ' && stem.front() != ' ',
              "a name neither ends in a dot or blank nor starts with a blank");
        Check(!IsReservedOnWindows(stem), "a name is no device of Windows");

        const std::string name = names.Next(stem, ".ngp");
        Check(name.ends_with(".ngp"), "a name keeps its extension");
        Check(seen.insert(AsciiFolded(name)).second, "every name is new, ignoring ASCII case");
    }
    return 0;
}
