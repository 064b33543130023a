/*
 * Streams one archived ROM into the image as it unpacks. WriteMemberEntry() opens the archive,
 * checks that the recorded member is still there, writes a header from the entry's recorded size,
 * then passes each unpacked chunk through the CRC and on to the output. The header's position is
 * remembered because a kData marker is settled only after the last byte, and a damaged member may
 * have to be cut off again, so `out` has to be seekable. Failures before and after the header
 * carry their cause in errno, in `problem`, or in both.
 */
#include "image/MemberEntryWriter.h"

#include <algorithm>
#include <cerrno>

#include "formats/archive/Archive.h"
#include "image/EntryHeader.h"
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

}  // namespace

WriteStatus WriteMemberEntry(std::FILE* out, const RomEntry& entry, MarkerFrom marker,
                             std::string& problem) {
    const std::string path = entry.FullPath();
    if (path.size() > kMaxPathLength) {
        errno = ENAMETOOLONG;
        return WriteStatus::kNotOpened;
    }
    auto source = OpenArchiveSource(path);
    if (!source) {
        return WriteStatus::kNotOpened;
    }
    const OpenedArchive opened =
        OpenArchive(std::move(source), ArchiveKindOf(entry.fileName), entry.fileName);
    if (!opened.archive) {
        problem = opened.problem;
        errno = EIO;
        return WriteStatus::kReadFailed;
    }
    const auto& members = opened.archive->members();
    // Index and name must both match: in an archive replaced meanwhile, the same index may hold
    // another member.
    if (entry.memberIndex >= members.size() || members[entry.memberIndex].name != entry.member) {
        errno = ENOENT;
        return WriteStatus::kNotOpened;
    }
    // The header states the length measured when the row was added; a member that now
    // unpacks to another length fails the build rather than leave a wrong header.
    const std::int64_t padded = entry.size - kEntryHeaderSize;
    EntryHeader header = EntryHeader::ForEntry(entry, static_cast<std::uint32_t>(padded));
    const bool fromData = marker == MarkerFrom::kData;
    if (fromData) {
        // Stays 0 until the whole member has been hashed; the header is then rewritten if the
        // marker has to be 1.
        header.biosMarker = 0;
    }
    const auto headerAt = Tell(out);
    if (!headerAt || !WriteHeader(out, header)) {
        return WriteStatus::kWriteFailed;
    }
    std::uint32_t crc = 0;
    std::int64_t seen = 0;
    bool writeFailed = false;
    const MemberRead read =
        opened.archive->Read(entry.memberIndex, [&](std::span<const unsigned char> bytes) {
            // Leaves the member's first kRomCrcSkip bytes out of the CRC, however the chunks fall.
            // Were the skip 512 and the chunks 300 bytes, the first would add nothing, the second
            // its last 88 bytes, and later ones everything.
            const auto skip = static_cast<std::size_t>(std::clamp<std::int64_t>(
                std::int64_t{kRomCrcSkip} - seen, 0, static_cast<std::int64_t>(bytes.size())));
            crc = Crc32(crc, bytes.data() + skip, bytes.size() - skip);
            seen += static_cast<std::int64_t>(bytes.size());
            // Never more than the header promised.
            if (seen > padded || !WriteAll(out, bytes.data(), bytes.size())) {
                // Both an overrun and a failed write stop the read; only the failed write sets
                // this flag, so an overrun is reported below as a changed member.
                writeFailed = seen <= padded;
                return false;
            }
            return true;
        });
    if (writeFailed) {
        return WriteStatus::kWriteFailed;
    }
    if (!read.complete && !read.stopped) {
        problem = read.problem;
        // Measured only, the member is unpacked for the first time here, so its damage is
        // news, not a change: it is left out as it would have been when added.
        if (fromData && !read.readFailed) {
            return CutAt(out, *headerAt) ? WriteStatus::kLeftOut : WriteStatus::kWriteFailed;
        }
        errno = EIO;
        return WriteStatus::kReadFailed;
    }
    // Lengths are compared after rounding: with 1024 padded bytes, a member of 1021 to 1024
    // passes. That also keeps the padding below within the three bytes of kZeros.
    if (read.stopped || RoundUp4(seen) != padded) {
        problem = "it changed since it was added";
        errno = EIO;
        return WriteStatus::kReadFailed;
    }
    static constexpr std::uint8_t kZeros[3] = {0, 0, 0};
    if (!WriteAll(out, kZeros, static_cast<std::size_t>(padded - seen))) {
        return WriteStatus::kWriteFailed;
    }
    if (fromData && crc == 0) {
        header.biosMarker = 1;
        // Going back to the end matters: the next entry would otherwise overwrite this one's data.
        if (!SeekTo(out, *headerAt) || !WriteHeader(out, header) || !SeekToEnd(out)) {
            return WriteStatus::kWriteFailed;
        }
    }
    return WriteStatus::kWritten;
}

}  // namespace vantrel
