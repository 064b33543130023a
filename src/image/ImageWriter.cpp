#include "image/ImageWriter.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "formats/archive/Archive.h"
#include "formats/checksum/Crc32.h"
#include "image/EntryHeader.h"
#include "platform/DirectFile.h"
#include "platform/Path.h"
#include "romlist/RomCrc.h"
#include "romlist/RomEntry.h"

namespace vantrel {

namespace {

ErrorOr<> WriteHeader(std::FILE* out, const EntryHeader& header) {
    const auto bytes = header.Encode();
    return WriteAll(out, bytes.data(), bytes.size());
}

// Zero bytes that complete a block of `length` bytes to a multiple of 4.
ErrorOr<> WritePadding(std::FILE* out, std::int64_t length) {
    static constexpr std::uint8_t kZeros[3] = {0, 0, 0};
    return WriteAll(out, kZeros, static_cast<std::size_t>(RoundUp4(length) - length));
}

EntryWrite Result(WriteStatus status, std::error_code error = {}, std::string problem = {}) {
    EntryWrite result;
    result.status = status;
    result.error = error;
    result.problem = std::move(problem);
    return result;
}

// The file that holds the entry's bytes (the archive, for a member), or nothing with why.
std::unique_ptr<ByteSource> OpenEntryFile(const RomEntry& entry, const SourceOpener& open,
                                          std::error_code& error) {
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength) {
        error = std::make_error_code(std::errc::filename_too_long);
        return nullptr;
    }
    auto file = open(path);
    if (!file) {
        error = file.error();
        return nullptr;
    }
    return std::move(*file);
}

EntryWrite WriteFailed(const std::error_code& error) {
    return Result(WriteStatus::kWriteFailed, error);
}

// A ROM inside an archive, unpacked whole (each member is bounded by kMaxArchiveMemberSize)
// so that it is written as a file is. Nothing, with `failed` saying why, when the archive no
// longer opens or holds the member (kNotOpened), or when the member no longer unpacks to
// what was added (kReadFailed). A row `measuredOnly` from the directory is unpacked for the
// first time here, so damage in it is news, not a change: it is left out (kLeftOut) as it
// would have been when added.
// The bytes go to `bytes`, whose capacity is used again.
bool UnpackMember(const RomEntry& entry, const SourceOpener& open, bool measuredOnly,
                  EntryWrite& failed, std::vector<unsigned char>& bytes, KeptArchive& kept) {
    const auto readFailed = [&failed](std::string problem) {
        failed = Result(WriteStatus::kReadFailed, std::make_error_code(std::errc::io_error),
                        std::move(problem));
        return false;
    };
    const Archive* archive = kept.Open(entry, open, failed);
    if (!archive) {
        return false;
    }
    const auto& members = archive->members();
    if (entry.memberIndex >= members.size() || members[entry.memberIndex].name != entry.member) {
        failed = Result(WriteStatus::kNotOpened,
                        std::make_error_code(std::errc::no_such_file_or_directory));
        return false;
    }
    // The header states the length measured when the row was added; a member that now
    // unpacks to another length fails the build rather than leave a wrong header.
    const std::int64_t padded = entry.size - kEntryHeaderSize;
    const MemberRead read = archive->ReadWhole(entry.memberIndex, bytes, padded);
    if (!read.complete && !read.stopped) {
        if (measuredOnly && !read.readFailed) {
            failed = Result(WriteStatus::kLeftOut, {}, read.problem);
            return false;
        }
        return readFailed(read.problem);
    }
    if (read.stopped || RoundUp4(static_cast<std::int64_t>(bytes.size())) != padded) {
        return readFailed("it changed since it was added");
    }
    return true;
}

}  // namespace

KeptArchive::KeptArchive() = default;
KeptArchive::KeptArchive(KeptArchive&&) noexcept = default;
KeptArchive& KeptArchive::operator=(KeptArchive&&) noexcept = default;
KeptArchive::~KeptArchive() = default;

const Archive* KeptArchive::Open(const RomEntry& entry, const SourceOpener& open,
                                 EntryWrite& failed) {
    std::string path = entry.FullPath();
    if (archive_ && path == path_) {
        return archive_.get();
    }
    archive_.reset();
    std::error_code error;
    auto file = OpenEntryFile(entry, open, error);
    if (!file) {
        failed = Result(WriteStatus::kNotOpened, error);
        return nullptr;
    }
    OpenedArchive opened =
        OpenArchive(std::move(file), ArchiveKindOf(entry.fileName), entry.fileName);
    if (!opened.archive) {
        failed = Result(WriteStatus::kReadFailed, std::make_error_code(std::errc::io_error),
                        std::move(opened.problem));
        return nullptr;
    }
    path_ = std::move(path);
    archive_ = std::move(opened.archive);
    return archive_.get();
}

std::error_code EntryOpenError(const RomEntry& entry) {
    std::error_code error;
    const auto file = OpenEntryFile(entry, OpenFileSource, error);
    if (file && entry.member.empty()) {
        const auto length = file->LengthAtOpen();
        if (!length) {
            return std::make_error_code(std::errc::io_error);
        }
        if (!PaddedLength(*length)) {
            return std::make_error_code(std::errc::file_too_large);
        }
    }
    return error;
}

Copied AppendPadded(std::FILE* out, const ByteSource& in, std::int64_t limit) {
    const auto failed = [](WriteStatus status, std::int64_t bytes, const std::error_code& error) {
        return Copied{status, bytes, error};
    };
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kFileBlockSize);
    std::int64_t copied = 0;
    while (copied < limit) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(kFileBlockSize, limit - copied));
        const ReadResult got = in.ReadAt(copied, std::span(buffer.get(), want));
        if (!got) {
            return failed(WriteStatus::kReadFailed, copied, got.error());
        }
        if (*got == 0) {
            break;
        }
        if (const auto written = WriteAll(out, buffer.get(), *got); !written) {
            return failed(WriteStatus::kWriteFailed, copied, written.error());
        }
        copied += static_cast<std::int64_t>(*got);
    }
    if (const auto written = WritePadding(out, copied); !written) {
        return failed(WriteStatus::kWriteFailed, copied, written.error());
    }
    return {WriteStatus::kWritten, RoundUp4(copied), {}};
}

namespace {

// Writes the header and the data of one entry: `length` bytes, measured before, that
// `append(seen)` appends to `out` (a file's, or a member's in memory).
template <typename Append>
EntryWrite WriteFrom(std::FILE* out, const RomEntry& entry, std::optional<std::int64_t> length,
                     const Append& append, MarkerFrom marker) {
    if (!length || !PaddedLength(*length)) {
        return Result(
            WriteStatus::kNotOpened,
            std::make_error_code(length ? std::errc::file_too_large : std::errc::io_error));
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
    if (const auto written = WriteHeader(out, header); !written) {
        return WriteFailed(written.error());
    }
    const CopyResult copy = append(fromData ? &summer : nullptr);
    if (copy.status == CopyStatus::kWriteError) {
        return WriteFailed(copy.error);
    }
    if (copy.status == CopyStatus::kReadError) {
        return Result(WriteStatus::kReadFailed, copy.error);
    }
    const std::int64_t copied = RoundUp4(copy.copied);
    if (const auto written = WritePadding(out, copy.copied); !written) {
        return WriteFailed(written.error());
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
        return Result(WriteStatus::kWritten);
    }
    // Found from the end only now: asking where the header goes costs a call per entry.
    const auto end = Tell(out);
    if (!end) {
        return WriteFailed(end.error());
    }
    const std::int64_t headerAt = *end - kEntryHeaderSize - copied;
    if (headerAt < 0) {
        return WriteFailed(std::make_error_code(std::errc::io_error));
    }
    if (const auto at = SeekTo(out, headerAt); !at) {
        return WriteFailed(at.error());
    }
    if (const auto written = WriteHeader(out, header); !written) {
        return WriteFailed(written.error());
    }
    if (const auto atEnd = SeekToEnd(out); !atEnd) {
        return WriteFailed(atEnd.error());
    }
    return Result(WriteStatus::kWritten);
}

}  // namespace

UnpackedMember UnpackEntryMember(const RomEntry& entry, const SourceOpener& open, MarkerFrom marker,
                                 std::vector<unsigned char> reused, KeptArchive* kept) {
    KeptArchive once;
    UnpackedMember member;
    member.bytes = std::move(reused);
    member.unpacked = UnpackMember(entry, open, marker == MarkerFrom::kData, member.failed,
                                   member.bytes, kept ? *kept : once);
    return member;
}

EntryWrite WriteEntry(std::FILE* out, const RomEntry& entry, CopyBuffer& buffer, MarkerFrom marker,
                      const SourceOpener& open) {
    if (!entry.member.empty()) {
        return WriteEntry(out, entry, UnpackEntryMember(entry, open, marker), buffer, marker);
    }
    std::error_code error;
    const auto source = OpenEntryFile(entry, open, error);
    if (!source) {
        return Result(WriteStatus::kNotOpened, error);
    }
    const auto length = source->LengthAtOpen();
    return WriteFrom(
        out, entry, length,
        [&](const ByteSink* seen) { return AppendFileData(out, *source, *length, buffer, seen); },
        marker);
}

EntryWrite WriteEntry(std::FILE* out, const RomEntry& entry, const UnpackedMember& member,
                      CopyBuffer& buffer, MarkerFrom marker) {
    if (!member.unpacked) {
        return member.failed;
    }
    return WriteFrom(
        out, entry, static_cast<std::int64_t>(member.bytes.size()),
        [&](const ByteSink* seen) { return AppendBytes(out, member.bytes, buffer, seen); }, marker);
}

WriteStatus WriteEntry(std::FILE* out, const RomEntry& entry) {
    CopyBuffer buffer;
    return WriteEntry(out, entry, buffer).status;
}

ErrorOr<> WriteEmptyEntry(std::FILE* out) {
    EntryHeader header;
    header.dataLength = kEmptyEntryDataSize;
    header.title = kEmptyEntryTitle;
    const std::vector<std::uint8_t> fill(kEmptyEntryDataSize, 0xFF);
    if (auto written = WriteHeader(out, header); !written) {
        return written;
    }
    return WriteAll(out, fill.data(), fill.size());
}

}  // namespace vantrel
