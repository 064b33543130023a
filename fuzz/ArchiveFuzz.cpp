// Any bytes as a ZIP and as a gzip file: the directory is read or refused with a reason,
// no member hands out more than it declares or than the member limit, and a member read
// whole (libdeflate, where it is there) comes out as one read piece by piece (zlib).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "formats/archive/Archive.h"
#include "formats/checksum/Crc32.h"

namespace {

void ReadAll(vantrel::ArchiveKind kind, std::span<const unsigned char> bytes) {
    using vantrel::fuzz::Check;
    const vantrel::OpenedArchive opened =
        vantrel::OpenArchive(vantrel::MemorySource(bytes), kind, "fuzz.ngp.gz");
    if (!opened.archive) {
        Check(!opened.problem.empty(), "a refused archive says why");
        return;
    }
    const auto& members = opened.archive->members();
    Check(members.size() <= vantrel::kMaxArchiveMembers, "the member limit holds");
    for (std::size_t i = 0; i < members.size(); ++i) {
        Check(members[i].name.size() <= 4 * vantrel::kMaxArchiveMemberName, "names are bounded");
        std::int64_t seen = 0;
        std::uint32_t crc = 0;
        const vantrel::MemberRead read =
            opened.archive->Read(i, [&seen, &crc](std::span<const unsigned char> part) {
                seen += static_cast<std::int64_t>(part.size());
                crc = vantrel::Crc32(crc, part.data(), part.size());
                return true;
            });
        Check(read.bytes == seen, "the count is what the sink saw");
        Check(seen <= vantrel::kMaxArchiveMemberSize, "no member unpacks beyond the limit");
        if (members[i].size) {
            Check(seen <= *members[i].size, "no member unpacks beyond its declared size");
            Check(!read.complete || seen == *members[i].size, "a complete member is its size");
        }
        Check(read.complete || !read.problem.empty(), "a failed member says why");
        // Whole, into memory a longer member held: the same result and the same bytes, but
        // for a stream that only libdeflate takes, which must then give the declared size.
        std::vector<unsigned char> whole(static_cast<std::size_t>(seen) + 3, 0xA5);
        const vantrel::MemberRead wholeRead =
            opened.archive->ReadWhole(i, whole, vantrel::kMaxArchiveMemberSize);
        if (wholeRead.complete && !read.complete) {
            Check(members[i].size && static_cast<std::int64_t>(whole.size()) == *members[i].size,
                  "a stream only libdeflate takes gives the declared size");
        } else {
            Check(wholeRead.complete == read.complete && wholeRead.stopped == read.stopped &&
                      wholeRead.readFailed == read.readFailed &&
                      wholeRead.problem == read.problem && wholeRead.bytes == read.bytes,
                  "a member read whole fares as one read piece by piece");
            Check(!read.complete || crc == vantrel::Crc32(0, whole.data(), whole.size()),
                  "a member read whole has the bytes read piece by piece");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const unsigned char> bytes(data, size);
    ReadAll(vantrel::ArchiveKind::kZip, bytes);
    ReadAll(vantrel::ArchiveKind::kGzip, bytes);
    return 0;
}
