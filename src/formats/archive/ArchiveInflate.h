#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "formats/archive/Archive.h"

namespace vantrel {

enum class UnpackStatus {
    kComplete,  // the stream ended
    kTooLarge,  // more than `maxOut` bytes came out
    kDamaged,   // the data is no valid stream
    kCutShort,  // the input ran out before the stream ended
    kReadError,
    kStopped,  // the sink said stop
};

struct Unpacked {
    UnpackStatus status = UnpackStatus::kComplete;
    std::int64_t consumed = 0;  // input bytes the stream took
    std::int64_t produced = 0;  // bytes handed to the sink
    std::uint32_t crc = 0;      // CRC-32 of those bytes
};

// Unpacks the raw deflate stream in [offset, end) of `source`, handing at most `maxOut`
// bytes to `sink`: the reading stops as soon as more would come, so a stream that unpacks
// to far more than declared costs no more than the declared size.
Unpacked Inflate(const ByteSource& source, std::int64_t offset, std::int64_t end,
                 std::int64_t maxOut, const ByteSink& sink);

// The raw deflate stream in [offset, end) of `source`, unpacked straight into `out`, which
// has room for the bytes it is to give: kComplete with their count and CRC, or nothing when
// the stream does not end within [offset, end) and `out`. Nothing decides nothing:
// Inflate() then tells why, so that a member fails for the same reason however it is read.
std::optional<Unpacked> InflateInto(const ByteSource& source, std::int64_t offset, std::int64_t end,
                                    std::span<unsigned char> out);

// The bytes [offset, end) as they are.
Unpacked CopyStored(const ByteSource& source, std::int64_t offset, std::int64_t end,
                    const ByteSink& sink);

// The reason a member failed, for a message that names it.
const char* UnpackProblem(UnpackStatus status);

}  // namespace vantrel
