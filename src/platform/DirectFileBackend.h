#pragma once

// What the portable half of the direct file layer needs from each system's backend
// (DirectFilePosix.cpp, win32/DirectFileWin32.cpp). Not for use outside src/platform.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/DirectFile.h"

namespace vantrel {

#ifndef _WIN32
// Opens a regular file (or a link to one) for reading, as checked on the descriptor that
// opened; why not otherwise (kErrorNotRegularFile for a pipe or a device). Stores its
// length as found when `length` is given.
ErrorOr<int> OpenRegularForReading(const std::string& path, std::int64_t* length = nullptr);
#endif

// Reads [offset, end) straight from the system's cache, where the system allows it and
// the range is large enough to gain by it; nothing when the caller is to read instead.
std::optional<ReadStatus> ReadFromCache(const ReadOnlyFile& file, std::int64_t offset,
                                        std::int64_t end, const ByteSink& sink);

// Has the system start writing a file's dirty pages out while the copy goes on.
class BackgroundWriteback {
  public:
    // Nothing where the system has no such call, or when it cannot be set up.
    static std::unique_ptr<BackgroundWriteback> Start(std::FILE* out);
    virtual ~BackgroundWriteback() = default;
    // Whether `out` is the file this one writes out.
    virtual bool Serves(std::FILE* out) const = 0;
    virtual void Request() = 0;
};

}  // namespace vantrel
