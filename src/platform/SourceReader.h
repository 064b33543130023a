#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/ByteSource.h"

namespace vantrel {

// A source read from a position onwards, as a stream is, through a buffer of its own: for
// readers that take their bytes in small pieces (picture decoders, the profile file). The
// first read error stays, so that a reader that only sees a short read can still tell a
// failing disk from the end of the bytes.
class SourceReader {
  public:
    // Bytes the buffer holds; a larger read goes straight to the source.
    static constexpr std::size_t kBufferSize = 16 * 1024;

    explicit SourceReader(const ByteSource& source) : source_(source) {}

    // Up to `size` bytes from the position on; fewer only at the end (0 there) or on a
    // read error, which error() then holds.
    std::size_t Read(void* data, std::size_t size);
    // Exactly `size` bytes, or false.
    bool ReadAll(void* data, std::size_t size) { return Read(data, size) == size; }
    // False for a negative offset; an offset past the end reads as the end.
    bool Seek(std::int64_t offset);
    std::int64_t Tell() const { return position_; }
    // The source's length now, or nothing when it cannot be measured.
    std::optional<std::int64_t> Length() const { return source_.Length(); }
    // The first read error; empty while there was none.
    const std::error_code& error() const { return error_; }

  private:
    const ByteSource& source_;
    std::vector<unsigned char> buffer_;
    std::int64_t bufferAt_ = 0;  // the source's offset of buffer_[0]
    std::int64_t position_ = 0;
    std::error_code error_;
};

}  // namespace vantrel
