#include "formats/archive/ArchiveInflate.h"

// Input is never written to: zlib's stream then takes a pointer to const.
#define ZLIB_CONST
#include <zlib.h>
#ifdef VANTREL_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/checksum/Crc32.h"

namespace vantrel {

namespace {

// Small enough that the whole reading stays well under a megabyte.
constexpr std::size_t kInputChunk = 64 * 1024;
constexpr std::size_t kOutputChunk = 128 * 1024;
// The first piece handed on is small: a reader that looks only at a member's first bytes
// pays for those alone.
constexpr std::size_t kFirstOutputChunk = 4 * 1024;

// The next bytes of [position, end) into the front of `buffer`: how many, or nothing with
// `status` saying why (a read error, or data that ends before `end`).
std::optional<std::size_t> ReadChunk(const ByteSource& source, std::int64_t position,
                                     std::int64_t end, std::span<unsigned char> buffer,
                                     UnpackStatus& status) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), end - position));
    const auto got = source.ReadAt(position, buffer.first(want));
    if (!got) {
        status = UnpackStatus::kReadError;
        return std::nullopt;
    }
    if (*got == 0) {
        status = UnpackStatus::kCutShort;
        return std::nullopt;
    }
    return *got;
}

std::uint32_t AddCrc(std::uint32_t crc, std::span<const unsigned char> bytes) {
    return Crc32(crc, bytes.data(), bytes.size());
}

class InflateStream {
  public:
    InflateStream() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    bool ok() const { return ok_; }
    z_stream& get() { return stream_; }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

Unpacked Inflate(const ByteSource& source, std::int64_t offset, std::int64_t end,
                 std::int64_t maxOut, const ByteSink& sink) {
    Unpacked result;
    InflateStream inflater;
    if (!inflater.ok()) {
        result.status = UnpackStatus::kDamaged;
        return result;
    }
    z_stream& z = inflater.get();
    std::vector<unsigned char> input(kInputChunk);
    std::vector<unsigned char> output(kOutputChunk);
    std::int64_t position = offset;
    z.avail_in = 0;
    for (;;) {
        // Input runs out before output does: the last bytes of a stream may still hold
        // output that did not fit, so inflate is called again on nothing until it says
        // it can make no progress.
        if (z.avail_in == 0 && position < end) {
            const auto got = ReadChunk(source, position, end, input, result.status);
            if (!got) {
                return result;
            }
            position += static_cast<std::int64_t>(*got);
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(*got);
        }
        // Never ask for more than may still come, plus one byte to see an excess.
        const std::int64_t room = maxOut - result.produced + 1;
        const std::size_t chunk = result.produced == 0 ? kFirstOutputChunk : kOutputChunk;
        const auto space = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunk), room));
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(space);
        const int code = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = space - z.avail_out;
        if (result.produced + static_cast<std::int64_t>(made) > maxOut) {
            result.status = UnpackStatus::kTooLarge;
            return result;
        }
        if (made > 0) {
            const std::span<const unsigned char> bytes(output.data(), made);
            result.crc = AddCrc(result.crc, bytes);
            result.produced += static_cast<std::int64_t>(made);
            if (!sink(bytes)) {
                result.status = UnpackStatus::kStopped;
                return result;
            }
        }
        if (code == Z_STREAM_END) {
            result.consumed = position - offset - z.avail_in;
            return result;
        }
        // No progress is possible only when every input byte is taken.
        if (code == Z_BUF_ERROR && z.avail_in == 0) {
            if (position == end) {
                result.status = UnpackStatus::kCutShort;
                return result;
            }
            continue;
        }
        if (code != Z_OK) {
            result.status = UnpackStatus::kDamaged;
            return result;
        }
    }
}

namespace {

#ifdef VANTREL_HAVE_LIBDEFLATE
// libdeflate inflates a stream two to ten times as fast as zlib, but only from memory: the
// packed bytes are read whole first. A stream that packs to more than this part of what it
// gives (mostly literals or stored blocks) gains less than that copy costs.
constexpr std::int64_t kWholePackedPercent = 75;
// Nor is more read whole than a stream of stored blocks would take, a bomb's slack.
constexpr std::int64_t WholePackedLimit(std::int64_t size) {
    return size + size / 1024 + 1024;
}

std::optional<Unpacked> InflateFromMemory(const ByteSource& source, std::int64_t offset,
                                          std::int64_t end, std::span<unsigned char> out) {
    const auto packedSize = static_cast<std::size_t>(end - offset);
    const auto packed = std::make_unique_for_overwrite<unsigned char[]>(packedSize);
    const auto got = source.ReadAt(offset, {packed.get(), packedSize});
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    std::size_t consumed = 0;
    std::size_t produced = 0;
    if (!got || *got != packedSize || !decompressor ||
        libdeflate_deflate_decompress_ex(decompressor.get(), packed.get(), packedSize, out.data(),
                                         out.size(), &consumed, &produced) != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    Unpacked result;
    result.consumed = static_cast<std::int64_t>(consumed);
    result.produced = static_cast<std::int64_t>(produced);
    result.crc = Crc32(0, out.data(), produced);
    return result;
}
#endif

}  // namespace

std::optional<Unpacked> InflateInto(const ByteSource& source, std::int64_t offset, std::int64_t end,
                                    std::span<unsigned char> out) {
    if (end < offset || out.size() > UINT_MAX) {
        return std::nullopt;
    }
#ifdef VANTREL_HAVE_LIBDEFLATE
    const auto room = static_cast<std::int64_t>(out.size());
    if ((end - offset) * 100 <= room * kWholePackedPercent &&
        end - offset <= WholePackedLimit(room)) {
        return InflateFromMemory(source, offset, end, out);
    }
#endif
    // zlib, straight into `out`, through an input block small enough to stay in the cache.
    Unpacked result;
    InflateStream inflater;
    if (!inflater.ok()) {
        return std::nullopt;
    }
    z_stream& z = inflater.get();
    std::vector<unsigned char> input(kInputChunk);
    std::int64_t position = offset;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    for (;;) {
        if (z.avail_in == 0 && position < end) {
            UnpackStatus status = UnpackStatus::kComplete;
            const auto got = ReadChunk(source, position, end, input, status);
            if (!got) {
                return std::nullopt;
            }
            position += static_cast<std::int64_t>(*got);
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(*got);
        }
        unsigned char* const before = z.next_out;
        const int code = inflate(&z, Z_NO_FLUSH);
        result.crc = Crc32(result.crc, before, static_cast<std::size_t>(z.next_out - before));
        if (code == Z_STREAM_END) {
            result.produced = static_cast<std::int64_t>(out.size() - z.avail_out);
            result.consumed = position - offset - z.avail_in;
            return result;
        }
        // No progress without more input; out of room with more to come, out of input or
        // damage is left to Inflate(), which says which.
        if (code == Z_BUF_ERROR && z.avail_in == 0 && position < end) {
            continue;
        }
        if (code != Z_OK) {
            return std::nullopt;
        }
    }
}

Unpacked CopyStored(const ByteSource& source, std::int64_t offset, std::int64_t end,
                    const ByteSink& sink) {
    Unpacked result;
    std::vector<unsigned char> buffer(kOutputChunk);
    std::int64_t position = offset;
    while (position < end) {
        const std::size_t chunk = result.produced == 0 ? kFirstOutputChunk : kOutputChunk;
        const auto got =
            ReadChunk(source, position, end, std::span(buffer).first(chunk), result.status);
        if (!got) {
            return result;
        }
        const std::span<const unsigned char> bytes(buffer.data(), *got);
        result.crc = AddCrc(result.crc, bytes);
        position += static_cast<std::int64_t>(*got);
        result.produced += static_cast<std::int64_t>(*got);
        if (!sink(bytes)) {
            result.status = UnpackStatus::kStopped;
            return result;
        }
    }
    result.consumed = position - offset;
    return result;
}

const char* UnpackProblem(UnpackStatus status) {
    switch (status) {
        case UnpackStatus::kTooLarge:
            return "it unpacks to more than its declared size";
        case UnpackStatus::kDamaged:
            return "its data is damaged";
        case UnpackStatus::kCutShort:
            return "its data is cut short";
        case UnpackStatus::kReadError:
            return "the archive could not be read";
        case UnpackStatus::kStopped:
        case UnpackStatus::kComplete:
            break;
    }
    return "";
}

}  // namespace vantrel
