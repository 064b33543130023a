#include "image/ImageWriter.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "image/EntryHeader.h"
#include "image/MemberEntryWriter.h"
#include "platform/DirectFile.h"
#include "platform/Path.h"
#include "romlist/Crc32.h"
#include "romlist/RomCrc.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

bool WriteHeader(std::FILE* out, const EntryHeader& header) {
    const auto bytes = header.Encode();
    return WriteAll(out, bytes.data(), bytes.size());
}

// Zero bytes that complete a block of `length` bytes to a multiple of 4.
bool WritePadding(std::FILE* out, std::int64_t length) {
    static constexpr std::uint8_t kZeros[3] = {0, 0, 0};
    return WriteAll(out, kZeros, static_cast<std::size_t>(RoundUp4(length) - length));
}

bool SeekToEndOfOutput(std::FILE* file) {
    return SeekToEnd(file).has_value();
}

// The file that holds the entry's bytes, or nothing with the errno that says why.
std::optional<ReadOnlyFile> OpenEntryFile(const RomEntry& entry, int& error) {
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength) {
        error = ENAMETOOLONG;
        return std::nullopt;
    }
    errno = 0;
    auto file = ReadOnlyFile::Open(path);
    error = file ? 0 : (errno != 0 ? errno : EIO);
    return file;
}

}  // namespace

int EntryOpenError(const RomEntry& entry) {
    int error = 0;
    const auto file = OpenEntryFile(entry, error);
    if (file && entry.member.empty()) {
        const auto length = file->LengthAtOpen();
        if (!length) {
            return errno != 0 ? errno : EIO;
        }
        if (!PaddedLength(*length)) {
            return EFBIG;
        }
    }
    return error;
}

Copied AppendPadded(std::FILE* out, FilePtr in, std::int64_t limit) {
    const auto failed = [](WriteStatus status, std::int64_t bytes) {
        return Copied{status, bytes, errno};
    };
    if (!SeekTo(in.get(), 0)) {
        return failed(WriteStatus::kReadFailed, 0);
    }
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBlockSize);
    std::int64_t copied = 0;
    while (copied < limit) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kFileBlockSize, limit - copied));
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
    if (!WritePadding(out, copied)) {
        return failed(WriteStatus::kWriteFailed, copied);
    }
    return {WriteStatus::kWritten, RoundUp4(copied), 0};
}

WriteStatus WriteEntry(std::FILE* out, const RomEntry& entry, CopyBuffer& buffer, MarkerFrom marker,
                       std::string* problem) {
    if (!entry.member.empty()) {
        std::string why;
        const WriteStatus status = WriteMemberEntry(out, entry, marker, why);
        if (problem) {
            *problem = std::move(why);
        }
        return status;
    }
    int error = 0;
    const auto file = OpenEntryFile(entry, error);
    if (!file) {
        errno = error;
        return WriteStatus::kNotOpened;
    }
    const auto length = file->LengthAtOpen();
    if (!length || !PaddedLength(*length)) {
        errno = length ? EFBIG : errno;
        return WriteStatus::kNotOpened;
    }
    const std::int64_t padded = RoundUp4(*length);
    EntryHeader header = EntryHeader::ForEntry(entry, static_cast<std::uint32_t>(padded));
    // Summed on the way through; the header goes first on the odds that the CRC is not 0.
    std::uint32_t crc = 0;
    std::int64_t seenBytes = 0;
    auto sum = [&](std::span<const unsigned char> bytes) {
        const auto skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
            std::int64_t{kRomCrcSkip} - seenBytes, 0, static_cast<std::int64_t>(bytes.size())));
        crc = Crc32(crc, bytes.data() + skip, bytes.size() - skip);
        seenBytes += static_cast<std::int64_t>(bytes.size());
    };
    const ByteSink summer(sum);
    const bool fromData = marker == MarkerFrom::kData;
    if (fromData) {
        header.biosMarker = 0;
    }
    if (!WriteHeader(out, header)) {
        return WriteStatus::kWriteFailed;
    }
    const CopyResult copy =
        AppendFileData(out, *file, *length, buffer, fromData ? &summer : nullptr);
    if (copy.status == CopyStatus::kWriteError) {
        return WriteStatus::kWriteFailed;
    }
    if (copy.status == CopyStatus::kReadError) {
        return WriteStatus::kReadFailed;
    }
    const std::int64_t copied = RoundUp4(copy.copied);
    if (!WritePadding(out, copy.copied)) {
        return WriteStatus::kWriteFailed;
    }
    bool rewrite = false;
    if (copied != padded) {
        // The file shrank while it was copied: state what was really written.
        header.dataLength = static_cast<std::uint32_t>(copied);
        rewrite = true;
    }
    if (fromData && crc == 0) {
        header.biosMarker = 1;
        rewrite = true;
    }
    if (!rewrite) {
        return WriteStatus::kWritten;
    }
    // Found from the end only now: asking where the header goes costs a call per entry.
    const auto end = Tell(out);
    const std::int64_t headerAt = end ? *end - kEntryHeaderSize - copied : -1;
    if (headerAt < 0 || !SeekTo(out, headerAt) || !WriteHeader(out, header) ||
        !SeekToEndOfOutput(out)) {
        return WriteStatus::kWriteFailed;
    }
    return WriteStatus::kWritten;
}

WriteStatus WriteEntry(std::FILE* out, const RomEntry& entry) {
    CopyBuffer buffer;
    return WriteEntry(out, entry, buffer);
}

bool WriteEmptyEntry(std::FILE* out) {
    EntryHeader header;
    header.dataLength = kEmptyEntryDataSize;
    header.title = kEmptyEntryTitle;
    const std::vector<std::uint8_t> fill(kEmptyEntryDataSize, 0xFF);
    return WriteHeader(out, header) && WriteAll(out, fill.data(), fill.size());
}

}  // namespace vantrel
