#include "image/ImageWriter.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "image/EntryHeader.h"
#include "platform/Path.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

// Large enough to stream at disk speed, small enough that memory stays flat.
constexpr std::size_t kCopyChunk = 256 * 1024;

bool WriteHeader(std::FILE* out, const EntryHeader& header) {
    const auto bytes = header.Encode();
    return WriteAll(out, bytes.data(), bytes.size());
}

std::optional<std::int64_t> Tell(std::FILE* file) {
#ifdef _WIN32
    const std::int64_t pos = _ftelli64(file);
#else
    const std::int64_t pos = ftello(file);
#endif
    return pos < 0 ? std::nullopt : std::optional<std::int64_t>(pos);
}

bool SeekToEndOfOutput(std::FILE* file) {
    return SeekToEnd(file).has_value();
}

}  // namespace

Copied AppendPadded(std::FILE* out, FilePtr in, std::int64_t limit) {
    const auto failed = [](WriteStatus status, std::int64_t bytes) {
        return Copied{status, bytes, errno};
    };
    if (!SeekTo(in.get(), 0)) {
        return failed(WriteStatus::kReadFailed, 0);
    }
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kCopyChunk);
    std::int64_t copied = 0;
    while (copied < limit) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, limit - copied));
        const auto got = ReadUpTo(in.get(), buffer.get(), want);
        if (!got) {
            return failed(WriteStatus::kReadFailed, copied);
        }
        if (*got == 0) {
            break;
        }
        if (!WriteAll(out, buffer.get(), *got)) {
            return failed(WriteStatus::kWriteFailed, copied);
        }
        copied += static_cast<std::int64_t>(*got);
    }
    static constexpr std::uint8_t kZeros[3] = {0, 0, 0};
    const auto padding = static_cast<std::size_t>(RoundUp4(copied) - copied);
    if (!WriteAll(out, kZeros, padding)) {
        return failed(WriteStatus::kWriteFailed, copied);
    }
    return {WriteStatus::kWritten, copied + static_cast<std::int64_t>(padding), 0};
}

EntryWritten WriteEntry(std::FILE* out, const RomEntry& entry, const FileOpener& open) {
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength) {
        return {WriteStatus::kNotOpened};
    }
    FilePtr file = open(path);
    if (!file) {
        return {WriteStatus::kNotOpened};
    }
    const auto length = SeekToEnd(file.get());
    if (!length || !PaddedSize(file.get())) {
        return {WriteStatus::kNotOpened};
    }
    const std::int64_t padded = RoundUp4(*length);
    const auto headerAt = Tell(out);
    EntryHeader header = EntryHeader::ForEntry(entry, static_cast<std::uint32_t>(padded));
    if (!headerAt || !WriteHeader(out, header)) {
        return {WriteStatus::kWriteFailed, errno};
    }
    const Copied copied = AppendPadded(out, std::move(file), *length);
    if (copied.status != WriteStatus::kWritten) {
        return {copied.status, copied.error};
    }
    if (copied.bytes != padded) {
        // The file shrank while it was copied: state what was really written.
        header.dataLength = static_cast<std::uint32_t>(copied.bytes);
        if (!SeekTo(out, *headerAt) || !WriteHeader(out, header) || !SeekToEndOfOutput(out)) {
            return {WriteStatus::kWriteFailed, errno};
        }
    }
    return {WriteStatus::kWritten};
}

bool WriteEmptyEntry(std::FILE* out) {
    EntryHeader header;
    header.dataLength = kEmptyEntryDataSize;
    header.title = kEmptyEntryTitle;
    const std::vector<std::uint8_t> fill(kEmptyEntryDataSize, 0xFF);
    return WriteHeader(out, header) && WriteAll(out, fill.data(), fill.size());
}

}  // namespace vantrel
