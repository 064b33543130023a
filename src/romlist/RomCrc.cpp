#include "romlist/RomCrc.h"

#include <memory>
#include <span>

#include "formats/checksum/Crc32.h"
#include "platform/File.h"

namespace vantrel {

namespace {

// Big reads let stdio hand them straight to the OS instead of copying 4 KiB at a time.
// 256 KiB measured fastest with the CRC: smaller blocks mean more reads, and larger ones
// gain nothing while the block still has to stay in cache for the CRC to reread it.
static_assert(kFileBlockSize > kRomCrcSkip);

}  // namespace

std::uint32_t ComputeRomCrc(std::FILE* file) {
    if (!SeekTo(file, 0)) {
        return 0;
    }
    std::clearerr(file);
    // On the heap: a quarter megabyte is too much for some threads' stacks.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kFileBlockSize);

    // The first block still holds the skipped header, so later reads stay block-aligned.
    std::size_t got = std::fread(buffer.get(), 1, kFileBlockSize, file);
    if (got <= kRomCrcSkip) {
        return 0;
    }
    std::uint32_t crc = Crc32(0, buffer.get() + kRomCrcSkip, got - kRomCrcSkip);
    while (got == kFileBlockSize) {
        got = std::fread(buffer.get(), 1, kFileBlockSize, file);
        crc = Crc32(crc, buffer.get(), got);
    }
    return crc;
}

std::optional<std::uint32_t> ComputeRomCrc(const ByteSource& file, std::int64_t length) {
    if (length <= static_cast<std::int64_t>(kRomCrcSkip)) {
        return 0;
    }
    std::uint32_t crc = 0;
    auto sum = [&crc](std::span<const unsigned char> bytes) {
        crc = Crc32(crc, bytes.data(), bytes.size());
    };
    if (ReadRange(file, kRomCrcSkip, length, sum) != ReadStatus::kComplete) {
        return std::nullopt;
    }
    return crc;
}

}  // namespace vantrel
