#include "image/ImageWriter.h"

#include <algorithm>
#include <cerrno>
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

bool WriteHeader(std::FILE* out, const EntryHeader& header) {
    const auto bytes = header.Encode();
    return WriteAll(out, bytes.data(), bytes.size());
}

// Zero bytes that complete a block of `length` bytes to a multiple of 4.
bool WritePadding(std::FILE* out, std::int64_t length) {
    // Three zeros suffice: a length of 5 rounds up to 8 and takes all three, a length of 8 takes
    // none.
    static constexpr std::uint8_t kZeros[3] = {0, 0, 0};
    return WriteAll(out, kZeros, static_cast<std::size_t>(RoundUp4(length) - length));
}

bool SeekToEndOfOutput(std::FILE* file) {
    return SeekToEnd(file).has_value();
}

EntryWrite Result(WriteStatus status, std::error_code error = {}, std::string problem = {}) {
    EntryWrite result;
    result.status = status;
    result.error = error;
    result.problem = std::move(problem);
    return result;
}

// errno right after a failed call, or EIO where the call set none.
std::error_code LastError() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

// The file that holds the entry's bytes (the archive, for a member), or nothing with why.
std::unique_ptr<ByteSource> OpenEntryFile(const RomEntry& entry, const SourceOpener& open,
                                          std::error_code& error) {
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength) {
        error = std::make_error_code(std::errc::filename_too_long);
        return nullptr;
    }
    errno = 0;
    auto file = open(path);
    if (!file) {
        error = LastError();
    }
    return file;
}

// Taken right after the C library's failed write.
EntryWrite WriteFailed() {
    return Result(WriteStatus::kWriteFailed, std::error_code(errno, std::generic_category()));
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

int EntryOpenError(const RomEntry& entry) {
    std::error_code error;
    const auto file = OpenEntryFile(entry, OpenFileSource, error);
    if (file && entry.member.empty()) {
        const auto length = file->LengthAtOpen();
        if (!length) {
            return EIO;
        }
        if (!PaddedLength(*length)) {
            return EFBIG;
        }
    }
    return error.value();
}

// Copies `in` from its start until `limit` bytes or its end, whichever comes first, and closes it
// on return. Success reports the padded count (5 bytes copied give 8), failure the unpadded bytes
// copied before it.
Copied AppendPadded(std::FILE* out, FilePtr in, std::int64_t limit) {
    // Takes errno at the moment of failure, before closing `in` can change it.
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

namespace {

// Writes the header and the data of one entry: `length` bytes, measured before, that
// `append(seen)` appends to `out` (a file's, or a member's in memory).
template <typename Append>
EntryWrite WriteFrom(std::FILE* out, const RomEntry& entry, std::optional<std::int64_t> length,
                     const Append& append, MarkerFrom marker) {
    if (!length || !PaddedLength(*length)) {
        return Result(WriteStatus::kNotOpened,
                      std::error_code(length ? EFBIG : EIO, std::generic_category()));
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
        return WriteFailed();
    }
    const CopyResult copy = append(fromData ? &summer : nullptr);
    if (copy.status == CopyStatus::kWriteError) {
        return WriteFailed();
    }
    if (copy.status == CopyStatus::kReadError) {
        return Result(WriteStatus::kReadFailed, copy.readError);
    }
    const std::int64_t copied = RoundUp4(copy.copied);
    if (!WritePadding(out, copy.copied)) {
        return WriteFailed();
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
    const std::int64_t headerAt = end ? *end - kEntryHeaderSize - copied : -1;
    if (headerAt < 0 || !SeekTo(out, headerAt) || !WriteHeader(out, header) ||
        !SeekToEndOfOutput(out)) {
        return WriteFailed();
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

// ImageReader recognises the placeholder by this title together with data that is all 0xFF. No
// padding is written, so the data size itself has to be a multiple of 4.
bool WriteEmptyEntry(std::FILE* out) {
    EntryHeader header;
    header.dataLength = kEmptyEntryDataSize;
    header.title = kEmptyEntryTitle;
    const std::vector<std::uint8_t> fill(kEmptyEntryDataSize, 0xFF);
    return WriteHeader(out, header) && WriteAll(out, fill.data(), fill.size());
}

}  // namespace vantrel
