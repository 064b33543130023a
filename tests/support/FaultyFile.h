#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ByteSource.h"

namespace vantrel {

// What a failing disk or a file that changes under the program looks like to a reader.
struct ReadFaults {
    // Reading beyond this many bytes fails with EIO; the bytes before it read normally.
    std::optional<std::int64_t> failAfter;
    // The length the source reports, where a file grows or shrinks after being measured.
    std::optional<std::int64_t> reportedSize;
    // The bad block ends here and the bytes from here on read again, as an
    // archive's directory behind a damaged member does.
    std::optional<std::int64_t> failUntil;
};

// Opens `path` as OpenFileSource does, as a source that shows `faults`: a read that reaches
// beyond failAfter fails with EIO, as a bad block does, and the length is reportedSize.
// Portable: the seam through which tests reach the read errors of every file a build or
// a reader opens.
OpenedSource OpenSourceWithReadFaults(const std::string& path, const ReadFaults& faults);
// An opener that shows `faults` for `path` and opens every other file plainly.
SourceOpener SourceFaultsIn(const std::string& path, const ReadFaults& faults);

}  // namespace vantrel
