#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/File.h"

namespace vantrel {

// What a failing disk or a file that changes under the program looks like to a reader.
struct ReadFaults {
    // Reading beyond this many bytes fails with EIO; the bytes before it read normally.
    std::optional<std::int64_t> failAfter;
    // What a seek to the end reports, where a file grows or shrinks after being measured.
    std::optional<std::int64_t> reportedSize;
};

// Opens `path` as OpenForReading does, as a stream that shows `faults`: the seam through
// which tests reach the read-error paths. Nothing when the file does not open, or where the
// C library cannot make a stream of our own (it can with glibc).
FilePtr OpenWithReadFaults(const std::string& path, const ReadFaults& faults);

}  // namespace vantrel
